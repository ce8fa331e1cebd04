/*
 * Turns ready-made widgets into cards, rows and scrolling pages, and gives their controls the
 * names and descriptions a screen reader uses. The card lays out its views first and then walks
 * them again, including the widgets nested in them, to describe the controls. The SettingsLayout
 * helpers keep no state: each returns a new widget without a parent, which the caller must place
 * in a layout or own. Widgets passed in become children of the card, page or row they are added
 * to.
 */
#include "windows/SettingsCard.h"

#include "ui/TavoAccessibility.h"
#include "ui/TavoActionButton.h"
#include "ui/TavoFocusableSegmentedControl.h"
#include "ui/TavoFont.h"
#include "ui/TavoInfoButton.h"
#include "ui/TavoLabel.h"
#include "ui/TavoMetrics.h"
#include "ui/TavoPalette.h"
#include "ui/TavoScrollView.h"
#include "ui/TavoSurfaces.h"

#include <QAbstractButton>
#include <QBoxLayout>
#include <QComboBox>

namespace tavo {

// The views must not be null, since the second loop reads the children of each. Controls put into
// the card after construction get no description from it.
SettingsCard::SettingsCard(const QString& title, const QString& subtitle, const QList<QWidget*>& views, QWidget* parent)
    : TavoCardView(parent) {
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(TavoMetrics::cardInsets);
    column->setSpacing(12);
    column->addWidget(SettingsLayout::label(title, 16.5, QFont::DemiBold, TavoPalette::primaryText()));
    column->addWidget(SettingsLayout::label(subtitle, 12.5, QFont::Normal, TavoPalette::secondaryText()));
    for (QWidget* view : views) {
        // Buttons keep their natural width; everything else spans the card.
        if (qobject_cast<TavoActionButton*>(view)) {
            // This applies to a button passed directly as a view; one inside a row is not matched
            // here and follows that row's layout.
            view->setSizePolicy(QSizePolicy::Fixed, view->sizePolicy().verticalPolicy());
            column->addWidget(view, 0, Qt::AlignLeft);
        } else {
            column->addWidget(view);
        }
    }
    // The card's explanation describes its controls to a screen reader, unless one has its own.
    const auto describe = [&subtitle](QWidget* control) {
        const bool explained = qobject_cast<QAbstractButton*>(control) || qobject_cast<QComboBox*>(control) ||
                               qobject_cast<TavoFocusableSegmentedControl*>(control);
        // A description already present wins, so a control's own text must be set before the card
        // is built.
        if (explained && !qobject_cast<TavoInfoButton*>(control) && control->accessibleDescription().isEmpty())
            control->setAccessibleDescription(subtitle);
    };
    for (QWidget* view : views) {
        describe(view);
        // The search goes through all levels. For a labelled row holding a combo box, the row
        // itself matches none of the casts, but the combo box inside gets the subtitle.
        for (QWidget* inside : view->findChildren<QWidget*>())
            describe(inside);
    }
}

namespace SettingsLayout {

QWidget* label(const QString& text, qreal size, int weight, const QColor& color) {
    auto* label = new TavoLabel(text);
    label->setFont(TavoFont::system(size, static_cast<QFont::Weight>(weight)));
    label->setTextColor(color);
    return label;
}

QWidget* page(const QList<QWidget*>& views) {
    auto* scroll = new TavoScrollView;
    scroll->setFillsBackground(false);
    // The document follows the viewport's width, so at 600 wide the views get 600 - 28 - 28 = 544.
    scroll->setWidgetResizable(true);
    scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    auto* document = new TavoFlippedView;
    auto* column = new QVBoxLayout(document);
    column->setContentsMargins(28, 8, 28, 34);
    column->setSpacing(16);
    for (QWidget* view : views)
        column->addWidget(view);
    // Takes the spare height, so a short page keeps its views at the top instead of spreading them
    // out.
    column->addStretch(1);
    scroll->setWidget(document);
    return scroll;
}

QWidget* labelledRow(const QString& text, const QList<QWidget*>& controls, const QString& identifier) {
    auto* row = new QWidget;
    row->setObjectName(identifier);
    auto* line = new QHBoxLayout(row);
    line->setContentsMargins(0, 0, 0, 0);
    line->setSpacing(10);
    auto* caption = new TavoLabel(text, TavoLabel::Mode::singleLine);
    caption->setFont(TavoFont::system(13, QFont::Medium));
    caption->setTextColor(TavoPalette::secondaryText());
    caption->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    line->addWidget(caption, 0, Qt::AlignVCenter);
    for (QWidget* control : controls)
        line->addWidget(control, 0, Qt::AlignVCenter);
    line->addStretch(1);
    // The caption names the row's control for a screen reader; a button keeps its own title (the
    // shortcut it shows) and has the caption as its label.
    if (!controls.isEmpty()) {
        // Just the first control is tied to the caption; further controls in the row need names of
        // their own.
        if (qobject_cast<QAbstractButton*>(controls.front()))
            caption->setBuddy(controls.front());
        else
            Accessibility::labelControl(caption, controls.front());
    }
    return row;
}

QWidget* informativeToggle(QWidget* checkbox, const QString& title, const QString& detail) {
    auto* row = new QWidget;
    auto* line = new QHBoxLayout(row);
    line->setContentsMargins(0, 0, 0, 0);
    line->setSpacing(6);
    // With a fixed width the checkbox cannot stretch, so the info button stays 6 from it and the
    // stretch takes the rest.
    checkbox->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    line->addWidget(checkbox, 0, Qt::AlignVCenter);
    line->addWidget(new TavoInfoButton(title, detail), 0, Qt::AlignVCenter);
    line->addStretch(1);
    return row;
}

} // namespace SettingsLayout
} // namespace tavo

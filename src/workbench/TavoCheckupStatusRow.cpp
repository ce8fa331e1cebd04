/*
 * Holds the widgets of the Checkup: a status row, and a container for the status and practice
 * cards. A row is built once with its guidance and button hidden, and update() then sets its
 * colour, texts and visible parts. It watches its own guidance label so that wrapped text keeps
 * its full height as the width changes. The container places its cards side by side or one above
 * the other, depending on its width.
 */
#include "workbench/TavoCheckupStatusRow.h"

#include "ui/TavoActionButton.h"
#include "ui/TavoDecorativeImageView.h"
#include "ui/TavoPalette.h"
#include "workbench/WorkbenchPageParts.h"

#include <QPainter>
#include <QResizeEvent>

namespace tavo {

namespace P = TavoPalette;
using WorkbenchPageParts::label;

namespace {

// The 16 pixels are the 8-pixel dot plus the 8-pixel spacing of the top line, so the content
// starts under the title.
QWidget* indented(QWidget* content, Qt::Alignment alignment) {
    auto* line = new QHBoxLayout;
    line->setSpacing(0);
    line->addSpacing(16);
    line->addWidget(content, 0, alignment);
    return WorkbenchPageParts::wrap(line);
}

} // namespace

TavoCheckupStatusRow::TavoCheckupStatusRow(const QString& title, const QString& actionTitle,
                                           const QString& actionIdentifier) {
    indicator_ = new WorkbenchPageParts::Dot(8, P::tertiaryText());
    titleLabel_ = label(title, 12.5, QFont::Medium, P::primaryText(), TavoLabel::Mode::singleLine);
    titleLabel_->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Preferred);
    detailLabel_ = label(QStringLiteral("Not checked"), 11.5, QFont::Normal, P::secondaryText());
    detailLabel_->setMaximumLines(1);
    detailLabel_->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    // With the Ignored policy a long detail text can't widen the row; it takes the space left by
    // the title, but at least 80 pixels.
    detailLabel_->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
    detailLabel_->setMinimumWidth(80);
    guidanceLabel_ = label({}, 11.5, QFont::Normal, P::secondaryText());
    guidanceLabel_->installEventFilter(this);
    if (!actionIdentifier.isEmpty()) {
        QString base = actionIdentifier;
        // Removes the last seven characters without looking at them, so the identifier must end in
        // ".action". For example, "row.action" gives "row", and the labels become "row.detail" and
        // "row.guidance".
        base.chop(QStringLiteral(".action").size());
        setObjectName(base);
        detailLabel_->setObjectName(base + QStringLiteral(".detail"));
        guidanceLabel_->setObjectName(base + QStringLiteral(".guidance"));
    }

    auto* top = new QHBoxLayout;
    top->setSpacing(8);
    top->addWidget(indicator_, 0, Qt::AlignVCenter);
    top->addWidget(titleLabel_, 0, Qt::AlignVCenter);
    top->addWidget(detailLabel_, 1, Qt::AlignVCenter);

    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(4);
    column->addLayout(top);
    guidanceRow_ = indented(guidanceLabel_, Qt::AlignTop);
    guidanceRow_->hide();
    column->addWidget(guidanceRow_);
    // A row without an action title gets no button, which is why update() tests actionRow_ before
    // touching it.
    if (!actionTitle.isEmpty()) {
        actionButton_ = new TavoActionButton(actionTitle, TavoActionButton::Kind::hardware);
        actionButton_->setObjectName(actionIdentifier);
        actionButton_->setFixedSize(128, 30);
        auto* line = new QHBoxLayout;
        line->setSpacing(0);
        line->addSpacing(16);
        line->addWidget(actionButton_, 0, Qt::AlignVCenter);
        line->addStretch(1);
        actionRow_ = WorkbenchPageParts::wrap(line);
        actionRow_->hide();
        column->addWidget(actionRow_);
    }
}

bool TavoCheckupStatusRow::eventFilter(QObject* watched, QEvent* event) {
    // The guidance keeps every line it wraps onto at its width: when the page is short of
    // height the window grows (or its document scrolls) rather than the row squeezing the text
    // under the button.
    if (watched == guidanceLabel_ && (event->type() == QEvent::Resize || event->type() == QEvent::Show)) fitGuidance();
    return QWidget::eventFilter(watched, event);
}

// If the text needs three lines of 15 pixels at the present width, the minimum becomes 45; empty
// text brings it back to 0. The comparison skips needless changes, since each new minimum starts a
// layout that can send another resize event back here.
void TavoCheckupStatusRow::fitGuidance() {
    const int needed = guidanceLabel_->text().isEmpty() ? 0 : guidanceLabel_->heightForWidth(guidanceLabel_->width());
    if (guidanceLabel_->minimumHeight() != needed) guidanceLabel_->setMinimumHeight(needed);
}

void TavoCheckupStatusRow::update(bool passed, const QString& detail, const std::optional<QString>& guidance,
                                  bool showsAction) {
    static_cast<WorkbenchPageParts::Dot*>(indicator_)->setColor(passed ? P::accentText() : P::tertiaryText());
    detailLabel_->setText(detail);
    guidanceLabel_->setText(guidance.value_or(QString()));
    // Called directly because new text at an unchanged width need not cause a resize event.
    fitGuidance();
    guidanceRow_->setVisible(guidance.has_value());
    if (actionRow_) {
        actionRow_->setVisible(showsAction);
        actionButton_->setVisible(showsAction);
        // Gives a screen reader the guidance along with the button, and clears it when there is
        // none.
        actionButton_->setAccessibleDescription(guidance.value_or(QString()));
    }
}

TavoCheckupBodyStack::TavoCheckupBodyStack(QWidget* statusCard, QWidget* practiceCard) {
    setObjectName(QStringLiteral("tavo.checkup.body"));
    layout_ = new QBoxLayout(QBoxLayout::LeftToRight, this);
    layout_->setContentsMargins(0, 0, 0, 0);
    layout_->setSpacing(14);
    layout_->addWidget(statusCard, 1);
    layout_->addWidget(practiceCard, 1);
    // Sets a direction from the initial width, before the first resize event arrives.
    updateLayout(width());
}

// A width equal to the threshold still counts as side by side. Resizes that don't cross it return
// early and leave the layout untouched.
void TavoCheckupBodyStack::updateLayout(int width) {
    const bool stacked = width < stackedBelowWidth;
    if (usesStackedLayout_ == stacked) return;
    usesStackedLayout_ = stacked;
    layout_->setDirection(stacked ? QBoxLayout::TopToBottom : QBoxLayout::LeftToRight);
    // Side by side, the cards align to the top so that the shorter one isn't stretched to match
    // its neighbour. Stacked, the alignment is cleared so that each card fills its cell.
    for (int i = 0; i < layout_->count(); ++i)
        layout_->setAlignment(layout_->itemAt(i)->widget(), stacked ? Qt::Alignment() : Qt::AlignTop);
}

void TavoCheckupBodyStack::resizeEvent(QResizeEvent* event) {
    updateLayout(event->size().width());
    QWidget::resizeEvent(event);
}

} // namespace tavo

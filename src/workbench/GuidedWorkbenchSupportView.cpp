/*
 * Builds a page with a heading above three cards in a row, each with a button that hands its click
 * to a callback supplied from outside. The constructor creates everything from a small table of
 * card descriptions, and the texts are not changed afterwards. A click runs through the card's
 * member function to the matching callback, so the page itself does none of the work.
 */
#include "workbench/GuidedWorkbenchSupportView.h"

#include "ui/TavoActionButton.h"
#include "ui/TavoCardView.h"
#include "ui/TavoPalette.h"
#include "workbench/WorkbenchPageParts.h"

#include <QBoxLayout>

namespace tavo {

namespace P = TavoPalette;
using WorkbenchPageParts::label;

namespace {

QWidget* header(const QString& eyebrow, const QString& title, const QString& detail) {
    auto* stack = new QVBoxLayout;
    stack->setSpacing(6);
    stack->addWidget(label(eyebrow, 10, QFont::Bold, P::accentText()));
    stack->addWidget(label(title, 29, QFont::Bold, P::primaryText()));
    stack->addWidget(label(detail, 14, QFont::Normal, P::secondaryText()));
    return WorkbenchPageParts::wrap(stack);
}

} // namespace

// The two arguments affect only the detail text of the updates card: installation is consulted
// just when there is no release feed. The button is present and connected in both cases.
GuidedWorkbenchSupportView::GuidedWorkbenchSupportView(bool hasReleaseFeed, Installation installation) {
    setObjectName(QStringLiteral("tavo.workbench.support"));
    WorkbenchPageParts::addBackdrop(this);

    // One entry describes a whole card. Holding the action as a pointer to member lets a single
    // loop connect every button, so a further card takes one entry and one member function.
    struct CardSpec {
        const char* symbol;
        QString title;
        QString detail;
        QString button;
        QString identifier;
        void (GuidedWorkbenchSupportView::*action)();
    };
    const CardSpec specs[] = {
        {"shippingbox", QStringLiteral("Support Bundle"),
         QStringLiteral("Collect logs and configuration without transcript text or recordings."),
         QStringLiteral("Create Support Bundle"), QStringLiteral("bundle"), &GuidedWorkbenchSupportView::createBundle},
        {"folder", QStringLiteral("Models Folder"),
         QStringLiteral("Reveal downloaded transcription and voice-engine files in the file manager."),
         QStringLiteral("Open Models Folder"), QStringLiteral("models"), &GuidedWorkbenchSupportView::openModels},
        {"arrow.triangle.2.circlepath", QStringLiteral("Updates"),
         hasReleaseFeed ? QStringLiteral("See whether a newer version of Tavo is out, and open its download page.")
                        : Installations::updatesLine(installation),
         QStringLiteral("Check for Updates"), QStringLiteral("updates"), &GuidedWorkbenchSupportView::checkUpdates},
    };

    auto* cards = new QHBoxLayout;
    cards->setSpacing(14);
    for (const CardSpec& spec : specs) {
        auto* card = new TavoCardView;
        // The identifier becomes part of two object names: "bundle" gives
        // tavo.workbench.support.bundle for the card and tavo.workbench.support.bundle.action for
        // its button.
        card->setObjectName(QStringLiteral("tavo.workbench.support.%1").arg(spec.identifier));
        card->setFixedHeight(260);
        auto* stack = new QVBoxLayout(card);
        stack->setContentsMargins(18, 18, 18, 18);
        stack->setSpacing(10);
        stack->addWidget(
            WorkbenchPageParts::symbolView(QString::fromLatin1(spec.symbol), 28, P::accentText(), spec.title));
        stack->addWidget(label(spec.title, 18, QFont::DemiBold, P::primaryText()));
        stack->addWidget(label(spec.detail, 12.5, QFont::Normal, P::secondaryText()));
        // Takes up the spare height, which pushes the button to the bottom. As the cards share one
        // fixed height, the buttons line up however long the detail texts are.
        stack->addStretch(1);
        auto* button = new TavoActionButton(spec.button, TavoActionButton::Kind::hardware);
        button->setObjectName(QStringLiteral("tavo.workbench.support.%1.action").arg(spec.identifier));
        // With this view as the receiver, Qt drops the connection when the view is destroyed. The
        // signal's checked argument is ignored, as the actions take none.
        connect(button, &QAbstractButton::clicked, this, spec.action);
        stack->addWidget(button, 0, Qt::AlignLeft);
        // Equal stretch factors share the row's width evenly between the cards.
        cards->addWidget(card, 1);
    }

    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(28, 30, 28, 0);
    column->setSpacing(22);
    column->addWidget(
        header(QStringLiteral("SUPPORT"), QStringLiteral("Diagnostics without guesswork."),
               QStringLiteral("Create a private support bundle or inspect the local files Tavo manages.")));
    // The cards were created without a parent; adding their row to the view's own layout makes
    // them children of the view, which then deletes them.
    column->addLayout(cards);
    column->addStretch(1);
}

// The callback is looked up at the click, so it may be set or replaced after construction; while
// it is unset, the click does nothing. The two functions below work the same way.
void GuidedWorkbenchSupportView::createBundle() {
    if (onCreateBundle) onCreateBundle();
}

void GuidedWorkbenchSupportView::openModels() {
    if (onOpenModels) onOpenModels();
}

void GuidedWorkbenchSupportView::checkUpdates() {
    if (onCheckUpdates) onCheckUpdates();
}

} // namespace tavo

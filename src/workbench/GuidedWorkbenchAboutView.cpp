/*
 * Builds a static page of two cards and a footer, with two buttons that hand their clicks to
 * whoever owns the page. The constructor does all the layout and reads the version details once.
 * Clicks go through runCheckup() and checkUpdates() to the two public callbacks, which can be set
 * at any time after construction because they are looked up at the click.
 */
#include "workbench/GuidedWorkbenchAboutView.h"

#include "ui/BundleInformation.h"
#include "ui/CorvantleTechnologiesProductFooterView.h"
#include "ui/TavoActionButton.h"
#include "ui/TavoCardView.h"
#include "ui/TavoInstruments.h"
#include "ui/TavoPalette.h"
#include "workbench/WorkbenchPageParts.h"

#include <QBoxLayout>

namespace tavo {

namespace P = TavoPalette;
using WorkbenchPageParts::label;

QString GuidedWorkbenchAboutView::versionLine(const BundleInformation& information) {
    if (!information.hasBuild()) return QStringLiteral("Version %1 · Fully local").arg(information.version);
    // Both values go into one arg() call, so a "%2" inside the version text would not be taken for
    // a placeholder. A version of "2.4" and a build of " 311 " give "Version 2.4 · Build 311 ·
    // Fully local".
    return QStringLiteral("Version %1 · Build %2 · Fully local").arg(information.version, information.build.trimmed());
}

// Widgets and inner layouts are created without a parent; adding them to a layout that belongs to
// a card or to the page hands them over to Qt's parent ownership. A widget left out of the layouts
// would have no owner.
GuidedWorkbenchAboutView::GuidedWorkbenchAboutView() {
    setObjectName(QStringLiteral("tavo.workbench.about"));
    WorkbenchPageParts::addBackdrop(this);

    // No pointer to this label is kept, so its text stays as it was when the page was built.
    auto* version = label(versionLine(BundleInformation::current()), 12, QFont::DemiBold, P::khaki());
    version->setObjectName(QStringLiteral("tavo.workbench.about.version"));

    auto* checkup = new TavoActionButton(QStringLiteral("Run Tavo Checkup"), TavoActionButton::Kind::primary);
    checkup->setObjectName(QStringLiteral("tavo.workbench.about.checkup"));
    connect(checkup, &QAbstractButton::clicked, this, &GuidedWorkbenchAboutView::runCheckup);
    auto* updates = new TavoActionButton(QStringLiteral("Check for Updates"), TavoActionButton::Kind::secondary);
    updates->setObjectName(QStringLiteral("tavo.workbench.about.check-updates"));
    connect(updates, &QAbstractButton::clicked, this, &GuidedWorkbenchAboutView::checkUpdates);
    // Both buttons take the taller of the two natural heights, so neither title is cut and the
    // pair lines up: hints of 32 and 36 would make both 36 high.
    const int buttonHeight = std::max(checkup->sizeHint().height(), updates->sizeHint().height());
    for (TavoActionButton* button : {checkup, updates})
        button->setFixedSize(150, buttonHeight);
    auto* buttons = new QHBoxLayout;
    buttons->setSpacing(10);
    buttons->addWidget(checkup, 0, Qt::AlignVCenter);
    buttons->addWidget(updates, 0, Qt::AlignVCenter);
    buttons->addStretch(1);

    auto* copy = new QVBoxLayout;
    copy->setSpacing(8);
    copy->addWidget(label(QStringLiteral("ABOUT TAVO"), 10, QFont::Bold, P::accentText()));
    copy->addWidget(label(QStringLiteral("Voice intelligence that stays yours."), 30, QFont::Bold, P::primaryText()));
    copy->addWidget(label(QStringLiteral("Private dictation, meeting intelligence, local voice creation, and personal "
                                         "adaptation."),
                          14, QFont::Normal, P::secondaryText()));
    copy->addWidget(version);
    // Extra space is added to the layout's own spacing of 8, so 17 - 8 = 9 makes the gap above the
    // buttons 17.
    copy->addSpacing(17 - 8);
    copy->addLayout(buttons);

    auto* hero = new TavoCardView;
    hero->setObjectName(QStringLiteral("tavo.workbench.about.hero"));
    hero->setFixedHeight(260);
    auto* heroRow = new QHBoxLayout(hero);
    heroRow->setContentsMargins(28, 0, 28, 0);
    heroRow->setSpacing(32);
    auto* portrait = new TavoCircularPortraitView;
    // In the hero's fixed height of 260 the centred portrait has (260 - 180) / 2 = 40 free above
    // and below, which is why the row needs no vertical margins.
    portrait->setFixedSize(180, 180);
    heroRow->addWidget(portrait, 0, Qt::AlignVCenter);
    // Centred by stretches, not by alignment: an aligned column is given its one-line height,
    // and the title, which wraps on a narrow page, would be pressed into the lines below it.
    copy->insertStretch(0, 1);
    copy->addStretch(1);
    // The copy gets the width the portrait leaves: the card's width less 28 + 180 + 32 + 28 = 268,
    // so a card 700 wide gives it 432.
    heroRow->addLayout(copy, 1);

    auto* feature = new TavoCardView;
    feature->setObjectName(QStringLiteral("tavo.workbench.about.feature"));
    feature->setFixedHeight(150);
    auto* featureStack = new QVBoxLayout(feature);
    featureStack->setContentsMargins(20, 18, 20, 18);
    featureStack->setSpacing(8);
    featureStack->addWidget(label(QStringLiteral("Built for the real world"), 18, QFont::DemiBold, P::primaryText()));
    featureStack->addWidget(
        label(QStringLiteral(
                  "One guided workbench now brings every management surface together. Dictation from the tray "
                  "remains available from any app, while Checkup, reversible dictation, private Footprints, meetings, "
                  "personalization, models, and Voice Studio stay close at hand."),
              13, QFont::Normal, P::secondaryText()));
    // Takes up what is left of the fixed height, which keeps the title and text together at the
    // top.
    featureStack->addStretch(1);

    auto* footer = new QWidget;
    auto* footerPin = new QVBoxLayout(footer);
    footerPin->setContentsMargins(0, 0, 0, 0);
    footerPin->addWidget(
        new CorvantleTechnologiesProductFooterView(CorvantleTechnologiesProductFooterView::Placement::about));

    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(28, 28, 28, 0);
    column->setSpacing(14);
    column->addWidget(hero);
    column->addWidget(feature);
    column->addWidget(footer);
    // Spare page height collects below the footer instead of being spread between the cards.
    column->addStretch(1);
}

void GuidedWorkbenchAboutView::runCheckup() {
    // Calling an empty std::function throws, so a click does nothing until the owner has set the
    // callback.
    if (onRunCheckup) onRunCheckup();
}

void GuidedWorkbenchAboutView::checkUpdates() {
    if (onCheckUpdates) onCheckUpdates();
}

} // namespace tavo

/*
 * Builds the Settings window in the constructor and moves its five pages in and out of it.
 * buildWindow makes the sidebar, then the controls, then the pages that hold them, and ends with
 * showPage and refresh, so later calls find complete widgets. refresh copies stored settings into
 * the controls; the two notification observers run smaller parts of it. showPage, show,
 * workbenchPage and prepareForDiagnostics decide which page is current, and currentPage_ also
 * tells whether a page given back by a host belongs in the window.
 */
#include "windows/SettingsWindowController.h"

#include "core/NotificationCenter.h"
#include "core/SerialQueue.h"
#include "core/Settings.h"
#include "processing/BackgroundConfidenceVerifier.h"
#include "ui/BundleInformation.h"
#include "ui/TavoCardView.h"
#include "ui/TavoFont.h"
#include "ui/TavoInstruments.h"
#include "ui/TavoLabel.h"
#include "ui/TavoMotion.h"
#include "ui/TavoNavButton.h"
#include "ui/TavoPalette.h"
#include "ui/TavoSurfaces.h"
#include "ui/WindowPlacement.h"
#include "windows/ModelCardView.h"

#include <QApplication>
#include <QBoxLayout>
#include <QFileInfo>
#include <QPushButton>

namespace tavo {

// The row number is the page index: makeSidebar numbers its buttons by it and showPage takes title
// and subtitle from it. The rows must therefore stay in the order of the Page enum, so that row 2
// is Models just as `models` is 2.
const std::vector<SettingsWindowController::PageMetadata>& SettingsWindowController::pageMetadata() {
    static const std::vector<PageMetadata> table = {
        {QStringLiteral("General"), QStringLiteral("Shape how Tavo sounds and starts."),
         QStringLiteral("slider.horizontal.3")},
        {QStringLiteral("Dictation"), QStringLiteral("Tune the way Tavo listens and keeps up with you."),
         QStringLiteral("waveform")},
        {QStringLiteral("Models"), QStringLiteral("Choose the local engine that fits your voice and workflow."),
         QStringLiteral("cpu")},
        {QStringLiteral("Intelligence"), QStringLiteral("Make Tavo more accurate without slowing down transcription."),
         QStringLiteral("sparkles")},
        {QStringLiteral("Privacy"),
         QStringLiteral("Control exactly what Tavo remembers—and where it remembers nothing."),
         QStringLiteral("lock.shield")},
    };
    return table;
}

SettingsWindowController::SettingsWindowController(SettingsServices services, QObject* parent)
    : QObject(parent), services_(std::move(services)),
      deviceQueue_(std::make_unique<SerialQueue>(QStringLiteral("tavo.settings-microphones"))) {
    // The window is built before the observers are registered, because both handlers write to
    // controls through pointers that are null until buildWindow has run.
    buildWindow();
    // The menu, the Checkup and the other pages change settings this window shows.
    NotificationCenter::shared().observe(Notification::settingsDidChange, this, [this](QObject*) {
        refreshStartupControls();
        refreshDictationControls();
    });
    NotificationCenter::shared().observe(Notification::secondOpinionDidChange, this,
                                         [this](QObject*) { refreshSecondOpinionProblem(); });
}

SettingsWindowController::~SettingsWindowController() {
    armMonitor(false);
    // Nothing may reach the half-destroyed controller while its widgets go.
    if (QWidget* page = pages_.size() > dictation ? pages_[dictation].data() : nullptr) {
        page->removeEventFilter(this);
        shortcutButton_->removeEventFilter(this);
    }
    // Background listings still queued are dropped before the controls they fill go away.
    deviceQueue_.reset();
    window_.reset();
}

// The order matters here: makeSidebar fills navButtons_, which showPage walks, and
// configureControls creates the controls that the page makers place. Widgets made without a parent
// get one when their layout is attached to a widget, and Qt then deletes them with it.
void SettingsWindowController::buildWindow() {
    window_ = std::make_unique<QWidget>();
    window_->setWindowTitle(QStringLiteral("Tavo Settings"));
    window_->setObjectName(QStringLiteral("tavo.settings.window"));
    window_->setFixedSize(windowSize);

    auto* backdrop = new TavoBackdropView(window_.get());
    auto* windowLayout = new QVBoxLayout(window_.get());
    windowLayout->setContentsMargins(0, 0, 0, 0);
    windowLayout->addWidget(backdrop);

    pageTitleLabel_ = new TavoLabel(pageMetadata()[0].title);
    pageTitleLabel_->setFont(TavoFont::system(28, QFont::Bold));
    pageTitleLabel_->setTextColor(TavoPalette::primaryText());
    pageSubtitleLabel_ = new TavoLabel(pageMetadata()[0].subtitle);
    pageSubtitleLabel_->setFont(TavoFont::system(13.5));
    pageSubtitleLabel_->setTextColor(TavoPalette::secondaryText());

    auto* header = new QWidget;
    auto* headerColumn = new QVBoxLayout(header);
    headerColumn->setContentsMargins(24, 0, 24, 0);
    headerColumn->setSpacing(5);
    headerColumn->addWidget(pageTitleLabel_);
    headerColumn->addWidget(pageSubtitleLabel_);

    pageHost_ = new QWidget;
    pageHost_->setObjectName(QStringLiteral("tavo.settings.page-host"));
    auto* hostLayout = new QVBoxLayout(pageHost_);
    hostLayout->setContentsMargins(0, 0, 0, 0);

    // This layout has no widget yet; adding it to the backdrop's columns below is what gives the
    // header and the page host their parent.
    auto* content = new QVBoxLayout;
    content->setContentsMargins(0, 54, 0, 0);
    content->setSpacing(14);
    content->addWidget(header);
    content->addWidget(pageHost_, 1);

    auto* columns = new QHBoxLayout(backdrop);
    columns->setContentsMargins(0, 0, 0, 0);
    columns->setSpacing(0);
    columns->addWidget(makeSidebar());
    columns->addLayout(content, 1);

    configureControls();
    // Position in this array becomes the page index, so the makers must be listed in the order of
    // the Page enum.
    const std::array<QWidget*, pageCount> made{makeGeneralPage(), makeDictationPage(), makeModelsPage(),
                                               makeIntelligencePage(), makePrivacyPage()};
    // A page sits in the window only while it is shown (showPage); the others wait aside. One
    // the workbench gives back returns to the window when it is the page the window shows.
    for (int index = 0; index < pageCount; ++index) {
        made[std::size_t(index)]->hide();
        // The callback compares with currentPage_ when it runs, not when it is set up. A page that
        // is given back after the window moved on to another one is thus left aside instead of
        // replacing what is shown.
        pages_[std::size_t(index)].adopt(made[std::size_t(index)], [this, index](QWidget*) {
            if (index == currentPage_) showPage(index);
        });
    }
    // The recorder must not stay armed once its page is out of sight.
    pages_[dictation]->installEventFilter(this);
    shortcutButton_->installEventFilter(this);
    showPage(0);
    refresh();
}

QWidget* SettingsWindowController::makeSidebar() {
    auto* sidebar = new TavoSidebarView;
    sidebar->setObjectName(QStringLiteral("tavo.settings.sidebar"));
    // Of the window's 682 points this leaves 477 for the content column, a width the Models page
    // counts on for its margins.
    sidebar->setFixedWidth(205);
    auto* column = new QVBoxLayout(sidebar);
    column->setContentsMargins(10, 52, 10, 22);
    column->setSpacing(26);

    auto* header = new QWidget;
    auto* headerRow = new QHBoxLayout(header);
    headerRow->setContentsMargins(4, 0, 0, 0);
    headerRow->setSpacing(10);
    auto* portrait = new TavoCircularPortraitView;
    portrait->setFixedSize(50, 50);
    headerRow->addWidget(portrait, 0, Qt::AlignVCenter);
    auto* names = new QVBoxLayout;
    names->setSpacing(2);
    auto* name = new TavoLabel(QStringLiteral("Tavo"));
    name->setFont(TavoFont::system(21, QFont::Bold));
    name->setTextColor(TavoPalette::primaryText());
    auto* tagline = new TavoLabel(QStringLiteral("VOICE INTELLIGENCE"));
    tagline->setFont(TavoFont::system(10.5, QFont::DemiBold));
    tagline->setTextColor(TavoPalette::tertiaryText());
    const BundleInformation bundle = BundleInformation::current();
    auto* version =
        new TavoLabel(QStringLiteral("Version ") + bundle.displayVersion() +
                      (bundle.hasBuild() ? QStringLiteral(" · Build ") + bundle.displayBuild() : QString()));
    version->setObjectName(QStringLiteral("tavo.settings.version"));
    version->setFont(TavoFont::system(10.5, QFont::Medium));
    version->setTextColor(TavoPalette::secondaryText());
    names->addWidget(name);
    names->addWidget(tagline);
    names->addWidget(version);
    headerRow->addLayout(names, 1);
    column->addWidget(header);

    auto* navigation = new QVBoxLayout;
    navigation->setSpacing(6);
    for (int index = 0; index < int(pageMetadata().size()); ++index) {
        const PageMetadata& row = pageMetadata()[std::size_t(index)];
        auto* button = new TavoNavButton(row.title, row.symbol);
        button->setSelectedPage(index == 0);
        // The index is captured by value, so each button keeps its own page number after the loop
        // has ended.
        connect(button, &TavoNavButton::clicked, this, [this, index] { showPage(index); });
        navigation->addWidget(button);
        navButtons_.push_back(button);
    }
    column->addLayout(navigation);
    column->addStretch(1);

    auto* status = new QWidget;
    status->setFixedHeight(34);
    auto* statusLayout = new QHBoxLayout(status);
    statusLayout->setContentsMargins(9, 0, 9, 0);
    auto* card = new TavoCardView;
    card->setFixedHeight(34);
    statusLayout->addWidget(card);
    auto* cardRow = new QHBoxLayout(card);
    cardRow->setContentsMargins(14, 0, 14, 0);
    cardRow->setSpacing(8);
    auto* dot = new QWidget;
    dot->setFixedSize(8, 8);
    dot->setStyleSheet(QStringLiteral("background: %1; border-radius: 4px;").arg(TavoPalette::success().name()));
    auto* local = new TavoLabel(QStringLiteral("100% local"), TavoLabel::Mode::singleLine);
    local->setFont(TavoFont::system(11.5, QFont::Medium));
    local->setTextColor(TavoPalette::secondaryText());
    cardRow->addWidget(dot, 0, Qt::AlignVCenter);
    cardRow->addWidget(local, 0, Qt::AlignVCenter);
    cardRow->addStretch(1);
    column->addWidget(status);
    return sidebar;
}

// Empties the host first and only then looks at the index. With an index such as 5 the host stays
// empty, while currentPage_, the titles and the sidebar selection keep their earlier values.
// Showing the page that is already shown takes it out and puts it back.
void SettingsWindowController::showPage(int index) {
    // The cast relies on buildWindow having given the page host a QVBoxLayout.
    auto* hostLayout = static_cast<QVBoxLayout*>(pageHost_->layout());
    for (OwnedPage& page : pages_) {
        // A page out of sight leaves the window, so nothing of it is found, focused or clicked there.
        if (page && page->parentWidget() == pageHost_) page.putAside();
    }
    if (index < 0 || index >= int(pages_.size()) || index >= int(pageMetadata().size()) || !pages_[std::size_t(index)])
        return;
    // Shown here, the page is no longer lent: a host that still has it loses it.
    pages_[std::size_t(index)].reclaim();
    QWidget* page = pages_[std::size_t(index)];
    currentPage_ = index;
    pageTitleLabel_->setText(pageMetadata()[std::size_t(index)].title);
    pageSubtitleLabel_->setText(pageMetadata()[std::size_t(index)].subtitle);
    for (std::size_t row = 0; row < navButtons_.size(); ++row)
        navButtons_[row]->setSelectedPage(int(row) == index);
    // Changing a widget's parent hides it in Qt, which is why show() has to follow once the page
    // is in the layout.
    if (page->parentWidget() != pageHost_) page->setParent(pageHost_);
    hostLayout->addWidget(page);
    page->show();
    // Applies the layout now instead of on a later pass of the event loop, so the page has its
    // final geometry before the reveal starts.
    hostLayout->activate();
    TavoMotion::revealStateChange(page);
}

// Without a page, or with one outside 0 to 4, the current page stays: show(7) only reloads and
// shows the window.
void SettingsWindowController::show(std::optional<int> page) {
    refresh();
    if (page && *page >= 0 && *page < pageCount) showPage(*page);
    window_->setFixedSize(windowSize);
    WindowPlacement::showCentred(*window_);
}

QWidget* SettingsWindowController::workbenchPage(int index) {
    if (index < 0 || index >= pageCount) return new QWidget; // the caller's
    refresh();
    // Showing the page before lending it makes it the current one. Otherwise the callback set up
    // in buildWindow would ignore the page when the host gives it back.
    showPage(index);
    return pages_[std::size_t(index)].lend();
}

void SettingsWindowController::prepareForDiagnostics(int page) {
    if (page < 0 || page >= pageCount) return;
    refresh();
    showPage(page);
    // Styles are applied before measuring, since fonts and style sheets change size hints.
    // Invalidating then drops cached hints, so activate() computes the geometry afresh even though
    // the window may never have been shown.
    window_->ensurePolished();
    if (QLayout* layout = window_->layout()) {
        layout->invalidate();
        layout->activate();
    }
}

void SettingsWindowController::updateModelPreparationStatus(const ModelPreparationStatus& status) {
    // Kept beyond this call: refreshModelCards hands it to the cards again after each reload, and
    // checkPlacedModelFile reads it to tell whether the chosen model is already in use.
    modelPreparationStatus_ = status;
    refreshModelCards();
    // A failed download may have set a placed file aside: the line about that file goes with it.
    if (status.kind() == ModelPreparationStatus::Kind::failed &&
        !QFileInfo::exists(publishedFile(Settings::transcriptionModel()).destination)) {
        placedModelFileLabel_->clear();
        placedModelFileLabel_->hide();
    }
}

// The status comes after the cards' own reload, so a reload in the middle of a download ends with
// the download's status on the cards. Each card gets it, whichever model it concerns, and before
// the first status arrives this step is skipped.
void SettingsWindowController::refreshModelCards() {
    refreshModelFiles();
    for (ModelCardView* card : modelCards_)
        card->refresh();
    if (modelPreparationStatus_) {
        for (ModelCardView* card : modelCards_)
            card->update(*modelPreparationStatus_);
    }
}

void SettingsWindowController::refresh() {
    // A reload puts the stored shortcut back on the button, so a recorder left armed would
    // record into a button that no longer says so.
    if (recorder_.isRecording()) stopCapture();
    const DictationShortcut shortcut = Settings::dictationShortcut();
    shortcutButton_->setText(shortcut.displayString());
    // modeChanged writes its own text over this one, so it has to do that after calling refresh.
    messageLabel_->setText(configuredInstruction(Settings::activationMode(), shortcut));
    refreshStartupControls();
    // The microphone list and the check of a placed file can both finish after refresh has
    // returned; their answers update the popup and the label later.
    refreshMicrophones();
    refreshDictationControls();
    refreshModelCards();
    checkPlacedModelFile();
}

} // namespace tavo

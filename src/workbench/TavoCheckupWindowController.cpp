/*
 * Builds the Checkup page and runs a microphone monitor behind its level meter. Readiness comes in
 * from outside as a snapshot, which update() turns into row texts, the model progress bar and the
 * headline. Clicks go out through callbacks that may be unset, so the page itself opens no
 * settings and starts no dictation. Levels travel from the audio thread to the main thread tagged
 * with a run number, and starting or stopping the monitor changes that number so late levels are
 * dropped. Showing, hiding and closing the content drive the same start and stop, with
 * resumeOnShow_ carrying the wish to listen across a minimise.
 */
#include "workbench/TavoCheckupWindowController.h"

#include "core/MainThread.h"
#include "core/Settings.h"
#include "platform/AudioRecorder.h"
#include "ui/TavoAccessibility.h"
#include "ui/TavoActionButton.h"
#include "ui/TavoCardView.h"
#include "ui/TavoFont.h"
#include "ui/TavoPalette.h"
#include "workbench/TavoCheckupStatusRow.h"
#include "workbench/WorkbenchPageParts.h"

#include <QCloseEvent>
#include <QComboBox>
#include <QHideEvent>
#include <QPainter>
#include <QPainterPath>
#include <QPointer>
#include <QProgressBar>
#include <QShowEvent>
#include <QTextEdit>

#include <memory>

namespace tavo {

namespace P = TavoPalette;
using WorkbenchPageParts::label;
using Check = TavoCheckupReadiness::Check;

namespace {

constexpr double inputThreshold = 0.08;

// The content, which reports its close to the controller, and when it leaves or comes back to
// the screen, wherever it is hosted.
class CheckupWindow : public QWidget {
public:
    // The three callbacks are empty until the controller sets them, and its destructor empties
    // them again, so each is tested before it is called.
    std::function<void()> onClose;
    // `spontaneous`: the window system did it (a minimise, a restore), not the application.
    std::function<void(bool spontaneous)> onHide;
    std::function<void(bool spontaneous)> onShow;

protected:
    // The report goes out before the base class handles the event, so the monitor is already
    // stopped when Qt goes on to hide the window.
    void closeEvent(QCloseEvent* event) override {
        if (onClose) onClose();
        QWidget::closeEvent(event);
    }
    void hideEvent(QHideEvent* event) override {
        QWidget::hideEvent(event);
        if (onHide) onHide(event->spontaneous());
    }
    void showEvent(QShowEvent* event) override {
        QWidget::showEvent(event);
        if (onShow) onShow(event->spontaneous());
    }
};

// Installing the layout hands it to the card and makes the widgets already in it the card's
// children. That is why the callers can create them without a parent and fill the layout first.
TavoCardView* card(QVBoxLayout* stack) {
    auto* view = new TavoCardView;
    stack->setContentsMargins(14, 13, 14, 13);
    stack->setSpacing(8);
    view->setLayout(stack);
    return view;
}

} // namespace

TavoCheckupInputMeter::TavoCheckupInputMeter(QWidget* parent) : QWidget(parent) {
    setFixedHeight(14);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
}

int TavoCheckupInputMeter::filledWidth(qreal level) const {
    return level <= 0 ? 0 : int(std::lround(std::min<qreal>(level, 1) * width()));
}

void TavoCheckupInputMeter::setLevel(qreal level) {
    // Levels arrive fifty times a second; only a change the eye can see is worth a repaint.
    const bool visible = filledWidth(level) != filledWidth(level_);
    // Stored even when nothing is repainted, so a slow climb still shows. At 400 wide, 0.500 to
    // 0.501 stays at 200 pixels, but the next step to 0.502 rounds to 201 and repaints.
    level_ = level;
    if (visible) update();
}

void TavoCheckupInputMeter::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(Qt::NoPen);
    painter.setBrush(P::elevatedSurface());
    painter.drawRoundedRect(QRectF(rect()), 5, 5);
    // At zero the track stands alone, without a rounded sliver at its left end.
    if (level_ <= 0) return;
    painter.setBrush(P::meterAccent());
    painter.drawRoundedRect(QRectF(0, 0, std::min<qreal>(level_, 1) * width(), height()), 5, 5);
}

// The order matters: the content must exist before update() writes into its rows, and the first
// update gives every label a state to show before the application sends its own snapshot.
TavoCheckupWindowController::TavoCheckupWindowController(std::unique_ptr<AudioRecorder> monitor, LevelFunction levelOf)
    : monitor_(std::move(monitor)), levelOf_(std::move(levelOf)) {
    // The monitor only measures: however long the Checkup stays open, it keeps no recording.
    monitor_->setKeepsTake(false);
    auto* window = new CheckupWindow;
    window_.reset(window);
    window->onClose = [this] { windowWillClose(); };
    window->onHide = [this](bool spontaneous) { pageHidden(spontaneous); };
    window->onShow = [this](bool spontaneous) { pageShown(spontaneous); };
    window_->setObjectName(QStringLiteral("tavo.checkup"));
    window_->setWindowTitle(QStringLiteral("Tavo Checkup"));
    window_->resize(760, 650);
    buildContent();
    TavoCheckupSnapshot initial;
    initial.modelStatus = ModelPreparationStatus::unavailable(Settings::transcriptionModel());
    update(initial);
}

// Runs while the members are still alive, because stopping the monitor also resets the meter,
// which belongs to the window. Afterwards the members go in reverse order of declaration, the
// recorder before the window. The cast holds because the constructor puts a CheckupWindow into
// window_.
TavoCheckupWindowController::~TavoCheckupWindowController() {
    // The content may still be shown and hidden while it goes; nothing reaches back here then.
    auto* window = static_cast<CheckupWindow*>(window_.get());
    window->onClose = nullptr;
    window->onHide = nullptr;
    window->onShow = nullptr;
    stopInputMonitor();
}

// Widgets are created without a parent and gain one when their layout is installed on a card or on
// the content. The member pointers to them therefore own nothing and stay valid as long as window_
// does.
void TavoCheckupWindowController::buildContent() {
    QWidget* content = window_.get();
    WorkbenchPageParts::addBackdrop(content);

    auto* header = new QVBoxLayout;
    header->setSpacing(6);
    auto* eyebrow = label(QStringLiteral("SYSTEM CHECK · FULLY LOCAL"), 11, QFont::DemiBold, P::accentText());
    eyebrow->setObjectName(QStringLiteral("tavo.checkup.eyebrow"));
    header->addWidget(eyebrow);
    header->addWidget(label(QStringLiteral("Tavo Checkup"), 30, QFont::Bold, P::primaryText()));
    header->addWidget(label(QStringLiteral("Confirm your microphone, local model, shortcut, and first dictation before "
                                           "you rely on Tavo."),
                            14, QFont::Normal, P::secondaryText()));
    readinessLabel_ = label(QStringLiteral("Finish the checks below"), 15, QFont::DemiBold, P::primaryText());
    readinessLabel_->setObjectName(QStringLiteral("tavo.checkup.readiness"));
    header->addWidget(readinessLabel_);
    sessionProblemLabel_ = label({}, 12.5, QFont::DemiBold, P::khaki());
    sessionProblemLabel_->setObjectName(QStringLiteral("tavo.checkup.session-problem"));
    // A hidden label takes no room in the header, so the gap appears only once setSessionProblem()
    // has something to say.
    sessionProblemLabel_->hide();
    header->addWidget(sessionProblemLabel_);

    microphonePopup_ = new QComboBox;
    microphonePopup_->setObjectName(QStringLiteral("tavo.checkup.microphone"));
    // activated fires for a choice by the user, not for changes made in code, so refilling the
    // list in setMicrophones() does not come back as a new selection.
    connect(microphonePopup_, &QComboBox::activated, this, &TavoCheckupWindowController::microphoneChanged);
    inputMeter_ = new TavoCheckupInputMeter;
    inputMeter_->setObjectName(QStringLiteral("tavo.checkup.input-meter"));
    auto* microphone = new QVBoxLayout;
    auto* microphoneTitle = label(QStringLiteral("Input device"), 13, QFont::DemiBold, P::primaryText());
    Accessibility::labelControl(microphoneTitle, microphonePopup_);
    microphone->addWidget(microphoneTitle);
    microphone->addWidget(microphonePopup_);
    microphone->addWidget(inputMeter_);
    microphone->addWidget(label(
        QStringLiteral("Choose a microphone, then speak normally. The meter should respond without reaching the end."),
        12.5, QFont::Normal, P::secondaryText()));

    struct RowSpec {
        QString title, action, identifier;
    };
    // The order here must match the numeric values of Check, because row() uses the value as an
    // index into rows_. Live input has no action title, so its row gets no button and nothing may
    // be connected to it below.
    const std::array<RowSpec, 6> specs{{
        {QStringLiteral("Microphone permission"), QStringLiteral("Open settings"),
         QStringLiteral("tavo.checkup.readiness.microphone.action")},
        {QStringLiteral("Live input"), {}, {}},
        {QStringLiteral("Accessibility permission"), QStringLiteral("Open settings"),
         QStringLiteral("tavo.checkup.readiness.accessibility.action")},
        {QStringLiteral("Local model"), QStringLiteral("Open Models"),
         QStringLiteral("tavo.checkup.readiness.model.action")},
        {QStringLiteral("Dictation shortcut"), QStringLiteral("Test shortcut"),
         QStringLiteral("tavo.checkup.readiness.shortcut.action")},
        {QStringLiteral("First dictation"), QStringLiteral("Try dictation"),
         QStringLiteral("tavo.checkup.readiness.first-dictation.action")},
    }};
    for (std::size_t i = 0; i < rows_.size(); ++i)
        rows_[i] = new TavoCheckupStatusRow(specs[i].title, specs[i].action, specs[i].identifier);
    // The callbacks are looked up at the moment of the click, so the application can set or
    // replace them after construction.
    const QPointer<TavoCheckupWindowController> self(this);
    connect(row(Check::microphone)->actionButton(), &QAbstractButton::clicked, this, [self] {
        if (self && self->onOpenMicrophoneSettings) self->onOpenMicrophoneSettings();
    });
    connect(row(Check::accessibility)->actionButton(), &QAbstractButton::clicked, this, [self] {
        if (self && self->onOpenAccessibilitySettings) self->onOpenAccessibilitySettings();
    });
    connect(row(Check::model)->actionButton(), &QAbstractButton::clicked, this,
            &TavoCheckupWindowController::openModels);
    connect(row(Check::shortcut)->actionButton(), &QAbstractButton::clicked, this,
            &TavoCheckupWindowController::testShortcut);
    connect(row(Check::firstDictation)->actionButton(), &QAbstractButton::clicked, this,
            &TavoCheckupWindowController::beginPractice);

    modelProgress_ = new QProgressBar;
    modelProgress_->setObjectName(QStringLiteral("tavo.checkup.model-progress"));
    modelProgress_->setAccessibleName(QStringLiteral("Local model download progress"));
    // A thousand steps let the bar move by a tenth of a percent.
    modelProgress_->setRange(0, 1000);
    modelProgress_->setTextVisible(false);
    modelProgress_->setFixedHeight(6);
    modelProgress_->hide();

    auto* readiness = new QVBoxLayout;
    readiness->addWidget(label(QStringLiteral("Readiness checks"), 13, QFont::DemiBold, P::primaryText()));
    // The rows are added in two parts so that the download bar sits directly under the model row
    // it belongs to.
    for (Check check : {Check::microphone, Check::liveInput, Check::accessibility, Check::model})
        readiness->addWidget(row(check));
    readiness->addWidget(modelProgress_);
    readiness->addWidget(row(Check::shortcut));
    readiness->addWidget(row(Check::firstDictation));
    readiness->addStretch(1);

    practiceText_ = new QTextEdit;
    practiceText_->setObjectName(QStringLiteral("tavo.checkup.practice-field"));
    // Pasted text loses its formatting, so the field keeps its own font and colour.
    practiceText_->setAcceptRichText(false);
    practiceText_->setPlainText(QStringLiteral("Tavo, this is my first private dictation."));
    practiceText_->setFont(TavoFont::system(14));
    practiceText_->setFrameShape(QFrame::NoFrame);
    practiceText_->setFixedHeight(66);
    // The background is written with its alpha (#AARRGGBB), which the style sheet needs to keep it
    // translucent. The text colour is opaque and takes the short form.
    practiceText_->setStyleSheet(
        QStringLiteral("QTextEdit { background: %1; color: %2; border-radius: 6px; padding: 6px 5px; }")
            .arg(P::withAlpha(P::canvas(), 0.58).name(QColor::HexArgb), P::primaryText().name()));
    practiceButton_ = new TavoActionButton(QStringLiteral("Try Dictation"), TavoActionButton::Kind::primary);
    practiceButton_->setObjectName(QStringLiteral("tavo.checkup.practice"));
    practiceButton_->setFixedHeight(40);
    // This button and the first dictation row lead to the same method, so both start the practice
    // in the same way.
    connect(practiceButton_, &QAbstractButton::clicked, this, &TavoCheckupWindowController::beginPractice);
    auto* practice = new QVBoxLayout;
    auto* practiceTitle = label(QStringLiteral("Guided first dictation"), 13, QFont::DemiBold, P::primaryText());
    auto* practiceDetail = label(QStringLiteral("Speak into the field below. Click Try Dictation to begin, then Stop & "
                                                "Insert when you're done."),
                                 12.5, QFont::Normal, P::secondaryText());
    Accessibility::labelControl(practiceTitle, practiceText_, practiceDetail->text());
    practice->addWidget(practiceTitle);
    practice->addWidget(practiceDetail);
    practice->addWidget(practiceText_);
    practice->addWidget(practiceButton_);
    practice->addStretch(1);

    auto* body = new TavoCheckupBodyStack(card(readiness), card(practice));

    auto* refresh = new TavoActionButton(QStringLiteral("Refresh Checks"), TavoActionButton::Kind::hardware);
    refresh->setObjectName(QStringLiteral("tavo.checkup.footer.refresh"));
    refresh->setFixedSize(140, 36);
    connect(refresh, &QAbstractButton::clicked, this, &TavoCheckupWindowController::refreshChecks);
    auto* footer = new QHBoxLayout;
    footer->addStretch(1);
    footer->addWidget(refresh, 0, Qt::AlignVCenter);

    // Creating the column on the content is what brings the cards and labels added below into the
    // window. The last stretch takes spare height, which keeps the page at the top.
    auto* column = new QVBoxLayout(content);
    column->setContentsMargins(24, 44, 24, 22);
    column->setSpacing(14);
    column->addLayout(header);
    column->addWidget(card(microphone));
    column->addWidget(body);
    column->addLayout(footer);
    column->addStretch(1);
}

TavoCheckupStatusRow* TavoCheckupWindowController::row(Check check) const {
    return rows_[static_cast<std::size_t>(check)];
}

void TavoCheckupWindowController::writeRow(Check check, const TavoCheckupRowState& state) {
    row(check)->update(state.passed, state.detail, state.guidance, state.showsAction);
}

// Rewrites each row from the snapshot, including a text left there by armShortcutTest() or
// preparePractice(). The two settings are read once, so the rows of one pass agree on mode and
// shortcut.
void TavoCheckupWindowController::update(const TavoCheckupSnapshot& snapshot) {
    const ActivationMode mode = Settings::activationMode();
    const DictationShortcut shortcut = Settings::dictationShortcut();
    for (const Check check : TavoCheckupReadiness::allChecks)
        writeRow(check, TavoCheckupReadiness::rowState(check, snapshot, mode, shortcut, microphoneSettingsName));
    if (snapshot.modelStatus.kind() == ModelPreparationStatus::Kind::downloading) {
        // The bar rounds while the spoken percentage cuts off: 0.996 sets the bar to 996 of 1000
        // and reads as 99 percent, so completion is not announced early.
        const double fraction = std::clamp(snapshot.modelStatus.fraction(), 0.0, 1.0);
        modelProgress_->setValue(int(std::lround(fraction * 1000)));
        modelProgress_->setAccessibleDescription(QStringLiteral("%1 percent").arg(int(fraction * 100)));
        modelProgress_->show();
    } else {
        modelProgress_->hide();
    }
    const int remaining = TavoCheckupReadiness::remaining(snapshot);
    readinessLabel_->setText(TavoCheckupReadiness::remainingText(remaining));
    readinessLabel_->setTextColor(remaining == 0 ? P::accentText() : P::primaryText());
}

void TavoCheckupWindowController::setSessionProblem(const QString& problem) {
    sessionProblemLabel_->setText(problem);
    sessionProblemLabel_->setVisible(!problem.isEmpty());
}

// Refills the picker and selects the entry with the given id. Without an id, or with one that is
// not in the list, the first entry is shown. Nothing is reported through onMicrophoneSelected.
void TavoCheckupWindowController::setMicrophones(const std::vector<Microphone>& microphones,
                                                 const std::optional<QString>& selectedID) {
    microphonePopup_->clear();
    int selected = 0;
    for (const Microphone& microphone : microphones) {
        // The first of several entries with the same id wins. findData() looks at the entries
        // added so far, which matters when the match is at index 0: selected is still 0 then, and
        // only the lookup tells a second match that the first was found.
        if (selectedID && microphone.uniqueID == *selectedID && selected == 0 &&
            microphonePopup_->findData(*selectedID) < 0)
            selected = microphonePopup_->count();
        microphonePopup_->addItem(microphone.name, microphone.uniqueID);
    }
    microphonePopup_->setEnabled(!microphones.empty());
    // The placeholder carries no id, so microphoneChanged() ignores it even if it is the current
    // entry.
    if (microphones.empty()) microphonePopup_->addItem(QStringLiteral("No microphone found"));
    microphonePopup_->setCurrentIndex(selected);
}

void TavoCheckupWindowController::microphoneChanged() {
    const QVariant data = microphonePopup_->currentData();
    if (!data.isValid() || data.typeId() != QMetaType::QString) return;
    if (onMicrophoneSelected) onMicrophoneSelected(data.toString());
}

// Maps the dictation state to the practice button. The button stays enabled while recording, since
// the same click then ends the dictation; in the states where a click could do nothing it is
// disabled.
void TavoCheckupWindowController::updateDictationState(DictationState state) {
    struct Look {
        const char* title;
        bool enabled;
    };
    Look look{"Try Dictation", true};
    switch (state) {
    case DictationState::noModel: look = {"Model Unavailable", false}; break;
    case DictationState::loadingModel: look = {"Loading Model…", false}; break;
    case DictationState::idle: break;
    case DictationState::recording: look = {"Stop & Insert", true}; break;
    case DictationState::transcribing: look = {"Transcribing…", false}; break;
    }
    practiceButton_->setTitle(QString::fromUtf8(look.title));
    practiceButton_->setEnabled(look.enabled);
}

// Starts a fresh run, also when one is already going, as after a change of microphone. Input has
// to be detected anew, so onInputDetected can fire once more.
void TavoCheckupWindowController::startInputMonitor() {
    // Has to come first: stopping clears resumeOnShow_, which the minimised case below sets.
    stopInputMonitor();
    hasDetectedInput_ = false;
    // A minimised page waits until it is restored before it opens the microphone.
    if (window_->isVisible() && window_->window()->isMinimized()) {
        resumeOnShow_ = true;
        return;
    }
    // The stop above has already moved the number on, so it rises by two per start. From 4, the
    // stop makes it 5 and this run is 6; levels tagged 4 no longer match.
    const std::uint64_t run = ++run_;
    const QPointer<TavoCheckupWindowController> self(this);
    // The level is worked out on the audio thread; only a level other than the last one crosses
    // to the main thread, so a silent room (a level of nothing, block after block) wakes the
    // window not at all. The meter starts each run at zero.
    auto shown = std::make_shared<double>(0.0);
    // Runs on the audio thread, so it works on its own copy of the level function and leaves the
    // controller alone; self is only tested after the hop to the main thread. The last level sits
    // behind a shared pointer so that copies of the handler share one value.
    monitor_->setSamplesHandler([self, run, levelOf = levelOf_, shown](const std::vector<float>& block) {
        const double level = levelOf(block);
        if (level == *shown) return;
        *shown = level;
        postToMain([self, run, level] {
            if (self) self->receiveLevel(level, run);
        });
    });
    // The monitor counts as on from here: a stop while the server is being reached calls the
    // start off. The recorder dies with this window and never answers a stopped start.
    monitoring_ = true;
    monitor_->start([this](std::optional<TavoError> failure) {
        if (!failure) return;
        // The live-input row keeps waiting; the picker and the settings are the way out.
        monitoring_ = false;
        monitor_->setSamplesHandler(nullptr);
        inputMeter_->setLevel(0);
    });
}

// May be called at any time, also when nothing runs. The new run number comes first and makes
// levels already queued for the main thread stale. A start still under way is stopped as well, and
// a pending resume is cancelled. hasDetectedInput_ keeps its value, so the result of the last run
// can still be read.
void TavoCheckupWindowController::stopInputMonitor() {
    ++run_;
    resumeOnShow_ = false;
    if (monitor_->isRecording() || monitor_->isStarting()) monitor_->stop();
    monitor_->setSamplesHandler(nullptr);
    monitoring_ = false;
    inputMeter_->setLevel(0);
}

void TavoCheckupWindowController::receiveLevel(double level, std::uint64_t run) {
    if (run != run_) return;
    inputMeter_->setLevel(level);
    // Reports once per run: the flag is set before the callback, and startInputMonitor() is what
    // clears it.
    if (!hasDetectedInput_ && level > inputThreshold) {
        hasDetectedInput_ = true;
        if (onInputDetected) onInputDetected();
    }
}

// Changes this one row for the time of the test; the next update() replaces the text.
void TavoCheckupWindowController::armShortcutTest() {
    writeRow(Check::shortcut,
             TavoCheckupReadiness::shortcutTestArmed(Settings::activationMode(), Settings::dictationShortcut()));
}

// Gets the page ready but starts no dictation. The monitor stops first, so the Checkup is not
// listening alongside the dictation, and the emptied field takes the focus so that the text has a
// place to land.
void TavoCheckupWindowController::preparePractice() {
    stopInputMonitor();
    practiceText_->clear();
    if (practiceText_->window()) practiceText_->setFocus(Qt::OtherFocusReason);
    writeRow(Check::firstDictation, TavoCheckupReadiness::practiceRunning());
}

void TavoCheckupWindowController::pageHidden(bool spontaneous) {
    // Off the screen nothing is listening: the page went to another route, its window closed or
    // hid, or the window system minimised it. Only a minimised page listens again by itself once
    // restored; any other way back on screen goes through the application, which restarts it.
    const bool wasListening = monitoring_ || resumeOnShow_;
    stopInputMonitor();
    resumeOnShow_ = spontaneous && wasListening;
    if (onPageHidden) onPageHidden();
}

// startInputMonitor() clears the flag on its way, so one minimise leads to one restart.
void TavoCheckupWindowController::pageShown(bool spontaneous) {
    if (spontaneous && resumeOnShow_) startInputMonitor();
}

// Runs before onPageHidden when a visible window closes: Qt hides the window after the close
// event, and pageHidden() then finds the monitor already stopped.
void TavoCheckupWindowController::windowWillClose() {
    stopInputMonitor();
    if (onWillClose) onWillClose();
}

// This and the next three only pass the click on; without a callback the click does nothing.
void TavoCheckupWindowController::refreshChecks() {
    if (onRefresh) onRefresh();
}
void TavoCheckupWindowController::testShortcut() {
    if (onTestShortcut) onTestShortcut();
}
// Also receives the click on Stop & Insert. No state is passed along, so the receiver has to tell
// a start from a stop by the dictation state it holds.
void TavoCheckupWindowController::beginPractice() {
    if (onBeginPractice) onBeginPractice();
}
void TavoCheckupWindowController::openModels() {
    if (onOpenModels) onOpenModels();
}

} // namespace tavo

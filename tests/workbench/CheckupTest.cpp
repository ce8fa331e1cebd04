// The Checkup: its six rows per snapshot, the remaining-checks line, the picker, the practice
// control, the body's placement and the input monitor over a threaded stand-in recorder.
#include "core/Settings.h"
#include "platform/AudioCapture.h"
#include "platform/AudioRecorder.h"
#include "support/TestSupport.h"
#include "ui/TavoActionButton.h"
#include "ui/TavoLabel.h"
#include "ui/TavoPalette.h"
#include "workbench/TavoCheckupStatusRow.h"
#include "workbench/TavoCheckupWindowController.h"

#include <gtest/gtest.h>

#include <QComboBox>
#include <QProgressBar>
#include <QTest>
#include <QTextEdit>

#include <atomic>
#include <thread>

using namespace tavo;
using Check = TavoCheckupReadiness::Check;
namespace P = TavoPalette;

namespace {

TavoCheckupSnapshot allPassing() {
    return {true, true, true, ModelPreparationStatus::ready(TranscriptionModelID::parakeetEnglish), true, true};
}

// A capture that delivers 10 ms blocks of one constant sample value from a thread of its own,
// as a sound server does; the value can change while it runs. It counts the blocks it delivered,
// so a test can wait for blocks instead of for a time that a busy machine may not honour.
class StandInCapture : public AudioCapture {
public:
    // A test that does not wait for blocks can omit the counter; each capture then gets a fresh
    // one of its own.
    explicit StandInCapture(std::shared_ptr<std::atomic<float>> value,
                            std::shared_ptr<std::atomic<int>> delivered = std::make_shared<std::atomic<int>>(0))
        : value_(std::move(value)), delivered_(std::move(delivered)) {}
    // Destroying a std::thread that is still joinable calls std::terminate, and the loop uses the
    // members, so the thread has to be joined before they go.
    ~StandInCapture() override { stop(); }
    void open(const std::optional<QString>&, std::stop_token) override {}
    void begin(Handlers handlers) override {
        // Set before the thread starts; otherwise the loop could read false on its first pass and
        // end without delivering a block.
        running_ = true;
        // The handlers move into the lambda and so live as long as the thread does. Assigning over
        // a joinable thread_ would terminate the program, so a second begin() needs a stop()
        // before it.
        thread_ = std::thread([this, handlers = std::move(handlers)] {
            // 160 samples for each 10 ms make 16,000 samples a second.
            std::vector<float> block(160);
            while (running_) {
                // The value is loaded once for each block, so a block is never a mix of old and
                // new; a store from the test shows from the next fill on.
                std::fill(block.begin(), block.end(), value_->load());
                handlers.block(block);
                // Counted after the handler has returned, so a test that sees the new count knows
                // that this block has been handed over.
                ++*delivered_;
                std::this_thread::sleep_for(std::chrono::milliseconds(10));
            }
        });
    }
    void stop() override {
        // The flag must fall before the join, or the loop would run on and join() would not
        // return. The wait is normally one round of the loop at most.
        running_ = false;
        // The check allows a stop() without a begin() and a repeated one, such as the destructor's
        // after an explicit stop.
        if (thread_.joinable()) thread_.join();
    }

private:
    // Shared with the test, which changes the value while the recorder owns the capture.
    std::shared_ptr<std::atomic<float>> value_;
    std::shared_ptr<std::atomic<int>> delivered_;
    // Atomic because the caller of stop() writes it while the capture thread reads it.
    std::atomic<bool> running_{false};
    std::thread thread_;
};

// The level of a stand-in block is its sample value.
double sampleValue(std::span<const float> block) { return block.empty() ? 0 : block.front(); }

// Member order matters: `value` and `delivered` are handed to the capture in checkup's
// initializer, so they have to be declared, and thereby constructed, before it.
struct StandInCheckup {
    std::shared_ptr<std::atomic<float>> value = std::make_shared<std::atomic<float>>(0.f);
    std::shared_ptr<std::atomic<int>> delivered = std::make_shared<std::atomic<int>>(0);
    TavoCheckupWindowController checkup{
        std::make_unique<AudioRecorder>(std::make_unique<StandInCapture>(value, delivered)), &sampleValue};
    int detections = 0;
    StandInCheckup() {
        // The callback holds `this`, so a StandInCheckup has to stay where it was built; the tests
        // keep it as a local variable.
        checkup.onInputDetected = [this] { ++detections; };
    }

    // Waits, without turning the event loop, until the capture delivered `count` more blocks:
    // what they post piles up for the main thread.
    void awaitBlocks(int count) const {
        // Relative to the present count: with 37 blocks delivered, a count of 10 waits for 47.
        const int target = delivered->load() + count;
        // The deadline keeps a capture that delivers nothing from hanging the test run.
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
        while (delivered->load() < target && std::chrono::steady_clock::now() < deadline)
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        // A failed ASSERT leaves this helper and marks the test as failed, but the calling test
        // carries on with its next line.
        ASSERT_GE(delivered->load(), target) << "the capture delivered no blocks";
    }
    // Turns the event loop until the capture delivered `count` more blocks and what they posted
    // reached the main thread.
    void pumpBlocks(int count) const {
        const int target = delivered->load() + count;
        ASSERT_TRUE(test::waitUntil([&] { return delivered->load() >= target; }));
        // The wait can end as soon as the count is reached, with the last blocks' levels still
        // queued; this turn delivers them.
        QCoreApplication::processEvents();
    }
};

// The condition never holds, so waitUntil uses up the whole time while events are served.
void pumpFor(int milliseconds) {
    test::waitUntil([] { return false; }, std::chrono::milliseconds(milliseconds));
}

TEST(CheckupReadinessTest, RemainingChecks) {
    TavoCheckupSnapshot none;
    // A default snapshot has no check passed, so all six remain.
    EXPECT_EQ(TavoCheckupReadiness::remaining(none), 6);
    EXPECT_EQ(TavoCheckupReadiness::remainingText(6), "6 setup checks remaining");
    TavoCheckupSnapshot shortcutOnly = allPassing();
    shortcutOnly.shortcutVerified = false;
    EXPECT_EQ(TavoCheckupReadiness::remaining(shortcutOnly), 1);
    // The text has three forms: a plural, a singular for 1, and a sentence without a number for 0.
    EXPECT_EQ(TavoCheckupReadiness::remainingText(1), "1 setup check remaining");
    EXPECT_EQ(TavoCheckupReadiness::remaining(allPassing()), 0);
    EXPECT_EQ(TavoCheckupReadiness::remainingText(0), "Tavo is ready");
    // Snapshots that differ only in the download fraction differ.
    TavoCheckupSnapshot a = allPassing(), b = allPassing();
    // Model and stage are the same in both, so the comparison has to reach the fraction inside the
    // status to tell them apart.
    a.modelStatus = ModelPreparationStatus::downloading(TranscriptionModelID::parakeetEnglish, 0.42);
    b.modelStatus = ModelPreparationStatus::downloading(TranscriptionModelID::parakeetEnglish, 0.43);
    EXPECT_NE(a, b);
}

TEST(CheckupReadinessTest, ModelRowShowsTheFixOnlyWhenTheUserMustAct) {
    using M = ModelPreparationStatus;
    const auto id = TranscriptionModelID::parakeetEnglish;
    struct Case {
        ModelPreparationStatus status;
        const char* detail;
        bool guidance;
        bool action;
        bool passed;
    };
    // Guidance and action appear together, for the two states that don't move on by themselves.
    // Downloading and loading are unfinished too, but there the user can just wait. The fraction
    // 0.42 is shown as 42%, and the reason "disk full" stays out of the detail text.
    const Case cases[] = {
        {M::unavailable(id), "Unavailable", true, true, false},
        {M::downloading(id, 0.42), "Downloading · 42%", false, false, false},
        {M::loading(id), "Loading into memory", false, false, false},
        {M::failed(id, QStringLiteral("disk full")), "Setup failed", true, true, false},
        {M::ready(id), "Ready and local", false, false, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.detail);
        // Everything but the model is left unpassed, so the ready case also shows that a row is
        // judged by its own check alone.
        TavoCheckupSnapshot snapshot;
        snapshot.modelStatus = c.status;
        const TavoCheckupRowState row =
            TavoCheckupReadiness::rowState(Check::model, snapshot, ActivationMode::hold, Settings::dictationShortcut());
        EXPECT_EQ(row.detail, c.detail);
        EXPECT_EQ(row.guidance.has_value(), c.guidance);
        EXPECT_EQ(row.showsAction, c.action);
        EXPECT_EQ(row.passed, c.passed);
    }
}

TEST(CheckupReadinessTest, EveryRowPassedAndNot) {
    const DictationShortcut shortcut = Settings::dictationShortcut();
    // liveInput is the one check here that fails without offering an action: it has guidance, but
    // sound clears it rather than a button.
    const struct {
        Check check;
        const char* passed;
        const char* failed;
        bool action;
    } cases[] = {
        {Check::microphone, "Allowed", "Action needed", true},
        {Check::liveInput, "Signal detected", "Waiting for sound", false},
        {Check::accessibility, "Allowed", "Action needed", true},
        {Check::shortcut, "Verified", "Needs a quick test", true},
        {Check::firstDictation, "Completed", "Try it once", true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.passed);
        const auto passed = TavoCheckupReadiness::rowState(c.check, allPassing(), ActivationMode::toggle, shortcut);
        // Compares the whole state, so a passed row must have neither guidance nor an action left
        // over.
        EXPECT_EQ(passed, (TavoCheckupRowState{true, c.passed, std::nullopt, false}));
        const auto failed = TavoCheckupReadiness::rowState(c.check, {}, ActivationMode::toggle, shortcut);
        EXPECT_FALSE(failed.passed);
        EXPECT_EQ(failed.detail, c.failed);
        EXPECT_TRUE(failed.guidance.has_value());
        EXPECT_EQ(failed.showsAction, c.action);
    }
    const auto untested = TavoCheckupReadiness::rowState(Check::shortcut, {}, ActivationMode::toggle, shortcut);
    EXPECT_TRUE(untested.guidance->startsWith("Click Test shortcut. "));
    // Compared with the shortcut's own display text, so the test does not depend on which shortcut
    // the settings hold.
    EXPECT_TRUE(untested.guidance->contains(shortcut.displayString()));
}

// No Linux desktop asks whether an application may use the microphone: the row says what is
// true here and names where its action leads, the page the tray's Microphone Settings opens too.
TEST(CheckupReadinessTest, TheMicrophoneRowNamesWhereItsActionLeads) {
    const DictationShortcut shortcut = Settings::dictationShortcut();
    // The settings name is put into the sentence as it is. The empty name of the last case selects
    // general wording, so the sentence does not end in a gap.
    const struct {
        const char* settings;
        const char* guidance;
    } cases[] = {
        {"Sound Settings", "Connect a microphone, then choose and unmute it in Sound Settings."},
        {"PulseAudio Volume Control", "Connect a microphone, then choose and unmute it in PulseAudio Volume Control."},
        {"", "Connect a microphone, then choose and unmute it in your desktop's sound settings."},
    };
    for (const auto& c : cases) {
        const auto row = TavoCheckupReadiness::rowState(Check::microphone, {}, ActivationMode::hold, shortcut,
                                                        QString::fromLatin1(c.settings));
        EXPECT_EQ(row.guidance, QString::fromLatin1(c.guidance)) << c.settings;
    }
}

TEST(CheckupWindowTest, NewCheckupReadsSixRemainingWithEveryRowOpen) {
    StandInCheckup f;
    TavoCheckupWindowController& c = f.checkup;
    QWidget* window = c.window();
    EXPECT_EQ(window->windowTitle(), "Tavo Checkup");
    EXPECT_EQ(c.readinessLabel()->text(), "6 setup checks remaining");
    EXPECT_EQ(c.readinessLabel()->textColor(), P::primaryText());
    EXPECT_EQ(window->findChild<TavoLabel*>("tavo.checkup.eyebrow")->textColor(), P::accentText());
    EXPECT_NE(window->findChild<QComboBox*>("tavo.checkup.microphone"), nullptr);
    EXPECT_NE(window->findChild<QWidget*>("tavo.checkup.input-meter"), nullptr);
    EXPECT_EQ(c.practiceButton()->title(), "Try Dictation");
    EXPECT_EQ(window->findChild<TavoActionButton*>("tavo.checkup.footer.refresh")->size(), QSize(140, 36));
    EXPECT_EQ(c.row(Check::model)->detailLabel()->text(), "Unavailable");
    // isHidden() tells whether the widget itself was hidden. isVisible() would be false for every
    // child here, because the window has not been shown yet.
    EXPECT_FALSE(c.row(Check::model)->actionRow()->isHidden());
    auto* shortcut = window->findChild<TavoActionButton*>("tavo.checkup.readiness.shortcut.action");
    ASSERT_NE(shortcut, nullptr);
    EXPECT_EQ(shortcut->title(), "Test shortcut");
    EXPECT_FALSE(shortcut->isHidden());
    // The live-input row has no button and no names.
    EXPECT_EQ(c.row(Check::liveInput)->actionButton(), nullptr);
    EXPECT_TRUE(c.row(Check::liveInput)->objectName().isEmpty());
    EXPECT_TRUE(c.row(Check::liveInput)->detailLabel()->objectName().isEmpty());

    int tests = 0;
    c.onTestShortcut = [&] { ++tests; };
    // Lets show() lay out the widgets and mark them visible without putting a window on the
    // screen. The click and the sizes below need that layout.
    window->setAttribute(Qt::WA_DontShowOnScreen);
    window->show();
    QTest::mouseClick(shortcut, Qt::LeftButton);
    EXPECT_EQ(tests, 1);
    // The width comes from the layout, so it is meaningful only after show().
    EXPECT_GT(c.practiceButton()->width(), 140);
    EXPECT_EQ(c.practiceButton()->height(), 40);
}

TEST(CheckupWindowTest, ASessionWithoutGlobalKeysIsNamed) {
    StandInCheckup f;
    EXPECT_TRUE(f.checkup.sessionProblemLabel()->isHidden());
    f.checkup.setSessionProblem(QStringLiteral("Tavo needs an X11 session for its shortcut and for typing."));
    EXPECT_FALSE(f.checkup.sessionProblemLabel()->isHidden());
    EXPECT_EQ(f.checkup.sessionProblemLabel()->text(), "Tavo needs an X11 session for its shortcut and for typing.");
    // An empty text withdraws the message and hides the label again, so one setter serves both
    // directions.
    f.checkup.setSessionProblem({});
    EXPECT_TRUE(f.checkup.sessionProblemLabel()->isHidden());
}

TEST(CheckupWindowTest, DownloadBarFollowsTheModel) {
    StandInCheckup f;
    TavoCheckupSnapshot snapshot = allPassing();
    snapshot.modelStatus = ModelPreparationStatus::downloading(TranscriptionModelID::parakeetEnglish, 0.42);
    f.checkup.update(snapshot);
    EXPECT_FALSE(f.checkup.modelProgress()->isHidden());
    // The bar counts in thousandths while its spoken description uses percent: 0.42 gives 420 and
    // "42 percent".
    EXPECT_EQ(f.checkup.modelProgress()->value(), 420);
    EXPECT_EQ(f.checkup.modelProgress()->accessibleDescription(), "42 percent");
    EXPECT_EQ(f.checkup.readinessLabel()->text(), "1 setup check remaining");
    // Loading has no fraction to show, so the bar goes away although the model check is still
    // open.
    snapshot.modelStatus = ModelPreparationStatus::loading(TranscriptionModelID::parakeetEnglish);
    f.checkup.update(snapshot);
    EXPECT_TRUE(f.checkup.modelProgress()->isHidden());
    f.checkup.update(allPassing());
    EXPECT_EQ(f.checkup.readinessLabel()->text(), "Tavo is ready");
    // The accent colour is kept for the finished state; with checks remaining the label uses the
    // primary text colour.
    EXPECT_EQ(f.checkup.readinessLabel()->textColor(), P::accentText());
}

TEST(CheckupWindowTest, MicrophonePicker) {
    StandInCheckup f;
    QComboBox* popup = f.checkup.microphonePopup();
    QStringList chosen;
    f.checkup.onMicrophoneSelected = [&](const QString& id) { chosen << id; };
    // Each entry is the shown name followed by the identifier. The picker displays the first and
    // reports the second.
    const std::vector<AudioInputDeviceDescriptor> two{{"Desk Mic", "desk"}, {"Headset", "headset"}};
    f.checkup.setMicrophones(two, QStringLiteral("headset"));
    EXPECT_EQ(popup->currentText(), "Headset");
    // An identifier that is not in the list falls back to the first entry.
    f.checkup.setMicrophones(two, QStringLiteral("gone"));
    EXPECT_EQ(popup->currentText(), "Desk Mic");
    EXPECT_TRUE(popup->isEnabled());
    f.checkup.microphoneChanged();
    // One entry after two setMicrophones() calls and one microphoneChanged(): filling the list and
    // preselecting a device must not count as the user's choice.
    EXPECT_EQ(chosen, QStringList{"desk"});
    // With no devices the picker shows a disabled placeholder instead of an empty box.
    f.checkup.setMicrophones({}, std::nullopt);
    EXPECT_FALSE(popup->isEnabled());
    EXPECT_EQ(popup->currentText(), "No microphone found");
    // The placeholder carries no identifier: choosing it fires nothing.
    f.checkup.microphoneChanged();
    EXPECT_EQ(chosen.size(), 1);
}

TEST(CheckupWindowTest, PracticeButtonPerStateShortcutTestAndPractice) {
    StandInCheckup f;
    TavoCheckupWindowController& c = f.checkup;
    // The button can be pressed just in the two states where it has something to do: start from
    // idle, or stop while recording.
    const struct {
        DictationState state;
        const char* title;
        bool enabled;
    } cases[] = {
        {DictationState::noModel, "Model Unavailable", false},  {DictationState::loadingModel, "Loading Model…", false},
        {DictationState::idle, "Try Dictation", true},          {DictationState::recording, "Stop & Insert", true},
        {DictationState::transcribing, "Transcribing…", false},
    };
    for (const auto& s : cases) {
        c.updateDictationState(s.state);
        EXPECT_EQ(c.practiceButton()->title(), s.title);
        EXPECT_EQ(c.practiceButton()->isEnabled(), s.enabled);
    }

    // Rewrites the shortcut row directly, without a new snapshot. Its button disappears while the
    // test waits for the key.
    c.armShortcutTest();
    TavoCheckupStatusRow* shortcut = c.row(Check::shortcut);
    EXPECT_EQ(shortcut->detailLabel()->text(), "Waiting");
    // Built from the current settings by the same function, so the expected text follows the
    // stored mode and shortcut.
    EXPECT_TRUE(shortcut->guidanceLabel()->text().contains(
        shortcutTestInstruction(Settings::activationMode(), Settings::dictationShortcut())));
    EXPECT_TRUE(shortcut->actionButton()->isHidden());

    c.window()->setAttribute(Qt::WA_DontShowOnScreen);
    c.window()->show();
    c.window()->activateWindow();
    c.preparePractice();
    EXPECT_TRUE(c.practiceText()->toPlainText().isEmpty());
    // hasFocus() needs an active window, which this off-screen one may not become. focusWidget()
    // names the child that would get the focus, and either is enough.
    EXPECT_TRUE(c.practiceText()->hasFocus() || c.window()->focusWidget() == c.practiceText());
    TavoCheckupStatusRow* practice = c.row(Check::firstDictation);
    EXPECT_EQ(practice->detailLabel()->text(), "In progress");
    EXPECT_TRUE(practice->actionButton()->isHidden());
    // The next snapshot writes both rows again.
    c.update({});
    // The waiting state is not part of the snapshot, so an update replaces it with the plain
    // failed row and brings the button back.
    EXPECT_EQ(shortcut->detailLabel()->text(), "Needs a quick test");
    EXPECT_FALSE(shortcut->actionButton()->isHidden());
}

TEST(CheckupWindowTest, BodyStacksBelowSevenHundredTwenty) {
    StandInCheckup f;
    auto* body = f.checkup.window()->findChild<TavoCheckupBodyStack*>("tavo.checkup.body");
    ASSERT_NE(body, nullptr);
    // 719 and 720 pin the limit: 720 itself is already side by side. The widths alternate between
    // the two layouts, so each step has to switch and cannot pass on the state left by the one
    // before.
    for (const auto& [width, stacked] :
         {std::pair{700, true}, std::pair{1000, false}, std::pair{719, true}, std::pair{720, false}}) {
        body->updateLayout(width);
        EXPECT_EQ(body->usesStackedLayout(), stacked) << width;
    }
    // In the window (24 pt margins) the body stacks below a content width of 768.
    QWidget* window = f.checkup.window();
    window->setAttribute(Qt::WA_DontShowOnScreen);
    // Less the two margins, 700 leaves 652 for the body, which is below 720; the later 1000 leaves
    // 952.
    window->resize(700, 700);
    window->show();
    QCoreApplication::processEvents();
    EXPECT_EQ(body->usesStackedLayout(), true);
    window->resize(1000, 700);
    // The new width has to travel through the layout before the body can choose its arrangement.
    QCoreApplication::processEvents();
    EXPECT_EQ(body->usesStackedLayout(), false);
}

TEST(CheckupMonitorTest, InputIsReportedOnceAboveTheThresholdPerRun) {
    StandInCheckup f;
    // The threshold itself. Input has to be louder than this to count, hence the 0.081 further
    // down.
    f.value->store(0.08f);
    f.checkup.startInputMonitor();
    ASSERT_TRUE(f.checkup.isMonitoring());
    // Compared with a tolerance because the sample is a float: 0.08f and the double 0.08 differ by
    // about 2e-9. Waiting for this level also proves that blocks at the threshold have arrived.
    ASSERT_TRUE(test::waitUntil([&] { return std::abs(f.checkup.inputMeter()->level() - 0.08) < 1e-6; }));
    f.pumpBlocks(5);
    EXPECT_EQ(f.detections, 0) << "exactly the threshold is not input";
    f.value->store(0.081f);
    ASSERT_TRUE(test::waitUntil([&] { return f.detections == 1; }));
    f.value->store(0.9f);
    // Waits until the meter shows the loud level, so the count below is taken after such blocks
    // were handled, not before.
    ASSERT_TRUE(test::waitUntil([&] { return std::abs(f.checkup.inputMeter()->level() - 0.9) < 1e-6; }));
    f.pumpBlocks(5);
    EXPECT_EQ(f.detections, 1) << "later loud blocks only move the meter";
    // Starting without a stop begins a new run and clears the once-per-run mark. The value is
    // still 0.9, so the next blocks report again.
    f.checkup.startInputMonitor();
    EXPECT_TRUE(test::waitUntil([&] { return f.detections == 2; })) << "a new run reports again";
    f.checkup.stopInputMonitor();
    // The meter is emptied by the stop itself; the event loop does not turn in between.
    EXPECT_EQ(f.checkup.inputMeter()->level(), 0);
}

TEST(CheckupMonitorTest, LevelsQueuedFromAnEarlierRunAreDropped) {
    StandInCheckup f;
    f.value->store(0.9f);
    f.checkup.startInputMonitor();
    // Loud levels pile up for the main thread while it is busy...
    ASSERT_TRUE(test::waitUntil([&] { return f.checkup.isMonitoring(); }));
    // Waits without serving events on purpose: pumping would deliver the loud levels to the run
    // they belong to, and none would be left over for the next one.
    f.awaitBlocks(10);
    // ...then the user picks a silent microphone, and the monitor starts over.
    f.value->store(0.f);
    f.checkup.startInputMonitor();
    ASSERT_TRUE(test::waitUntil([&] { return f.checkup.isMonitoring(); }));
    // Turns the loop, so leftovers of the first run arrive along with the new silence. A single
    // 0.9 accepted from them would pass the threshold and raise the count to 1.
    f.pumpBlocks(10);
    EXPECT_EQ(f.detections, 0);
    EXPECT_FALSE(f.checkup.hasDetectedInput());
    EXPECT_EQ(f.checkup.inputMeter()->level(), 0);
    // Stopped, the same: nothing queued before the stop reaches the meter.
    f.value->store(0.9f);
    // A third run, now loud, to check the same for a stop with no new run after it.
    f.checkup.startInputMonitor();
    ASSERT_TRUE(test::waitUntil([&] { return f.checkup.isMonitoring(); }));
    f.awaitBlocks(6);
    f.checkup.stopInputMonitor();
    // Gives levels queued before the stop their chance to arrive; an accepted one would lift the
    // meter off 0 again.
    QCoreApplication::processEvents();
    EXPECT_EQ(f.detections, 0);
    EXPECT_EQ(f.checkup.inputMeter()->level(), 0);
}

// Counts the paints a view receives.
class PaintCounter : public QObject {
public:
    // Qt drops an event filter when the filtering object is destroyed, so the counter needs no
    // removal code.
    explicit PaintCounter(QWidget* view) { view->installEventFilter(this); }
    int paints = 0;

protected:
    bool eventFilter(QObject*, QEvent* event) override {
        if (event->type() == QEvent::Paint) ++paints;
        // False passes the event on. Returning true would swallow it, and the meter would not draw
        // at all.
        return false;
    }
};

TEST(CheckupMonitorTest, TheMeterRepaintsOnlyWhenItsLevelVisiblyChanges) {
    StandInCheckup f;
    QWidget* window = f.checkup.window();
    // Shown for real, unlike in the window tests, because the paints being counted come with an
    // exposed window.
    window->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(window));
    TavoCheckupInputMeter* meter = f.checkup.inputMeter();
    ASSERT_GT(meter->width(), 100);
    PaintCounter counter(meter);
    // Lets the paints caused by showing the window finish before the count is set to zero.
    pumpFor(50);
    counter.paints = 0;

    // A hundred blocks a second of silence, then of one steady level: the bar stays as it is.
    f.checkup.startInputMonitor();
    f.pumpBlocks(30);
    EXPECT_EQ(counter.paints, 0) << "silence draws nothing new";
    f.value->store(0.5f);
    // 0.5 is exact in both float and double, so a plain == works here.
    ASSERT_TRUE(test::waitUntil([&] { return meter->level() == 0.5; }));
    EXPECT_TRUE(test::waitUntil([&] { return counter.paints >= 1; })) << "a visible change is drawn";
    // Taken after the change was drawn; the checks below measure against this count.
    const int drawn = counter.paints;
    f.pumpBlocks(30);
    EXPECT_EQ(counter.paints, drawn) << "an unchanging level is drawn once";
    // Less than a pixel of the bar is no visible change either.
    f.value->store(0.5f + 0.4f / float(meter->width()));
    // The level itself does move, by 0.4 of a pixel: for a meter 200 wide the step is 0.002.
    // Waiting for it shows that the missing paint comes from the size of the change, not from a
    // block that has yet to arrive.
    ASSERT_TRUE(test::waitUntil([&] { return meter->level() > 0.5; }));
    f.pumpBlocks(10);
    EXPECT_EQ(counter.paints, drawn);
    // Dropping from about 0.5 to 0 empties half the bar, so this change has to be painted.
    f.checkup.stopInputMonitor();
    EXPECT_TRUE(test::waitUntil([&] { return counter.paints > drawn; })) << "the emptied bar is drawn";
    window->hide();
}

TEST(CheckupMonitorTest, TheMonitorKeepsNoRecording) {
    auto value = std::make_shared<std::atomic<float>>(0.3f);
    auto recorder = std::make_unique<AudioRecorder>(std::make_unique<StandInCapture>(value));
    // Taken before the move below. Moving the unique_ptr hands over ownership but leaves the
    // recorder at its address, so the reference holds while `checkup` lives.
    AudioRecorder& monitor = *recorder;
    TavoCheckupWindowController checkup(std::move(recorder), &sampleValue);
    checkup.startInputMonitor();
    ASSERT_TRUE(test::waitUntil([&] { return checkup.inputMeter()->level() > 0.29; }));
    // Room for about twenty more blocks, so a recorder that kept its samples would have some to
    // return.
    pumpFor(200);
    checkup.stopInputMonitor();
    // Whatever the monitor heard went to the meter only: there is no take to hand back.
    EXPECT_TRUE(monitor.stop().empty());
}

// A capture that cannot start: no microphone.
class FailingCapture : public AudioCapture {
public:
    // Fails at the first step of a start, so begin() and stop() have nothing to do.
    void open(const std::optional<QString>&, std::stop_token) override {
        throw TavoError(QStringLiteral("No audio input device available."));
    }
    void begin(Handlers) override {}
    void stop() override {}
};

TEST(CheckupMonitorTest, AMonitorThatCannotStartLeavesTheMeterEmpty) {
    TavoCheckupWindowController checkup(std::make_unique<AudioRecorder>(std::make_unique<FailingCapture>()),
                                        &sampleValue);
    checkup.startInputMonitor();
    // Waits instead of checking at once, so the failure may become known after startInputMonitor()
    // has returned.
    EXPECT_TRUE(test::waitUntil([&] { return !checkup.isMonitoring(); }));
    EXPECT_EQ(checkup.inputMeter()->level(), 0);
}

} // namespace

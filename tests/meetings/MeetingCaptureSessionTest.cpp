// The meeting capture session over stand-in sources: both start or neither, the refusals, what
// stop hands back, and a source that ends on its own in the middle of a meeting.
#include "meetings/capture/MeetingCaptureSession.h"
#include "StandInSources.h"
#include "core/Settings.h"
#include "support/TestSupport.h"

#include <gtest/gtest.h>

#include <atomic>
#include <mutex>

namespace tavo {
namespace {

using test::StandInMicrophone;
using test::StandInSource;
using test::StandInSystemAudio;

class MeetingCaptureSessionTest : public ::testing::Test {
protected:
    void SetUp() override {
        // Settings are pointed at a scratch file before the session is built, so that it works
        // from this file and not from the user's own.
        UserDefaults::useFile(test::makeScratchDir(QStringLiteral("defaults")) + QStringLiteral("/Tavo.conf"));
        session = std::make_unique<MeetingCaptureSession>(
            std::make_unique<AudioRecorder>(std::make_unique<StandInMicrophone>(microphone)),
            std::make_unique<SystemAudioRecorder>(std::make_unique<StandInSystemAudio>(systemAudio)));
        session->onSourceInterrupted = [this](MeetingCaptureSource source, const QString& reason) {
            interruptions.emplace_back(source, reason);
        };
    }

    // Starts and waits for the answer: nothing when both run, else the failure's text.
    std::optional<QString> start() {
        bool answered = false;
        std::optional<QString> failure;
        session->start([&](std::optional<MeetingCaptureStartFailure> result) {
            answered = true;
            if (result) failure = describe(*result);
        });
        // start() answers through a callback that may come later, so the helper waits here before
        // handing the result to the test.
        EXPECT_TRUE(test::waitUntil([&] { return answered; }));
        return failure;
    }
    MeetingAudioCapture stop() {
        std::optional<MeetingAudioCapture> capture;
        session->stop([&](MeetingAudioCapture c) { capture = std::move(c); });
        EXPECT_TRUE(test::waitUntil([&] { return capture.has_value(); }));
        return capture.value_or(MeetingAudioCapture{});
    }

    // Declared before the session and so destroyed after it, as the session's recorders work on
    // these two objects.
    StandInSource microphone;
    StandInSource systemAudio;
    std::unique_ptr<MeetingCaptureSession> session;
    std::vector<std::pair<MeetingCaptureSource, QString>> interruptions;
};

TEST_F(MeetingCaptureSessionTest, RecordsBothSourcesAndHandsBackBothTracks) {
    // Atomic so the count stays right when blocks arrive on another thread than the test's.
    std::atomic<std::size_t> liveDraftSamples = 0;
    session->microphone().setSamplesHandler([&](const std::vector<float>& b) { liveDraftSamples += b.size(); });
    ASSERT_EQ(start(), std::nullopt);
    EXPECT_TRUE(session->isRunning());
    EXPECT_TRUE(session->startedAt().has_value());
    EXPECT_TRUE(microphone.isRunning());
    EXPECT_TRUE(systemAudio.isRunning());

    microphone.deliver(std::vector<float>(320, 0.25f));
    // Two blocks of opposite sign show that order is kept: after 160 + 160 = 320 samples the front
    // must be -0.5 and the back 0.5.
    systemAudio.deliver(std::vector<float>(160, -0.5f));
    systemAudio.deliver(std::vector<float>(160, 0.5f));
    // The condition stays false, so this waits out the full 50 ms, which is what the lower bound
    // of 0.05 seconds on the duration rests on.
    test::waitUntil([] { return false; }, std::chrono::milliseconds(50));
    const MeetingAudioCapture capture = stop();

    EXPECT_EQ(*capture.microphoneSamples, std::vector<float>(320, 0.25f));
    ASSERT_EQ(capture.systemSamples->size(), 320u);
    EXPECT_EQ(capture.systemSamples->front(), -0.5f);
    EXPECT_EQ(capture.systemSamples->back(), 0.5f);
    EXPECT_TRUE(capture.systemAudioAvailable);
    EXPECT_GE(capture.duration, 0.05);
    EXPECT_LT(capture.duration, 5);
    EXPECT_FALSE(capture.systemAudioInterruption || capture.microphoneInterruption);
    EXPECT_FALSE(session->isRunning());
    EXPECT_FALSE(session->startedAt().has_value());
    EXPECT_FALSE(microphone.isRunning() || systemAudio.isRunning());
    // Equal to the microphone's 320 samples; the 320 of the system audio do not reach this
    // handler.
    EXPECT_EQ(liveDraftSamples.load(), 320u);

    // The live-draft handler was removed at the stop: the next meeting feeds no stale draft.
    ASSERT_EQ(start(), std::nullopt);
    microphone.deliver(std::vector<float>(80, 0.1f));
    const MeetingAudioCapture second = stop();
    EXPECT_EQ(second.microphoneSamples->size(), 80u);
    EXPECT_TRUE(second.systemSamples->empty()); // a take starts empty
    // The source ran but delivered nothing, so running alone does not make the system audio count
    // as available.
    EXPECT_FALSE(second.systemAudioAvailable);
    EXPECT_EQ(liveDraftSamples.load(), 320u);
}

TEST_F(MeetingCaptureSessionTest, ASecondStartIsRefusedAndTheFirstCaptureStopsNormally) {
    ASSERT_EQ(start(), std::nullopt);
    microphone.deliver(std::vector<float>(100, 0.1f));
    EXPECT_EQ(start(), QStringLiteral("A meeting capture is already running."));
    // The refusal comes before either source is touched: their start counts stay at 1 and the 100
    // samples already recorded survive.
    EXPECT_EQ(microphone.starts, 1);
    EXPECT_EQ(systemAudio.starts, 1);
    EXPECT_TRUE(session->isRunning());
    EXPECT_EQ(stop().microphoneSamples->size(), 100u);

    // Also refused while the first start is still under way.
    bool firstAnswered = false;
    // Called without waiting, so the next start() meets a session that has not answered yet. The
    // flag turns true on success alone, which makes the wait below also check that the refusal did
    // not spoil the first start.
    session->start([&](auto result) { firstAnswered = !result.has_value(); });
    EXPECT_EQ(start(), QStringLiteral("A meeting capture is already running."));
    ASSERT_TRUE(test::waitUntil([&] { return firstAnswered; }));
    stop();
}

TEST_F(MeetingCaptureSessionTest, NeitherSourceRecordsWhenOneCannotStart) {
    struct Case {
        const char* name;
        StandInSource& failing;
        QString reason;
        QString message;
    };
    // The session starts the system audio first, so a failure there leaves the microphone untried.
    // In the second case the microphone is tried once and fails, which gives the start count of 1
    // checked after the loop.
    const std::vector<Case> cases = {
        {"system audio", systemAudio, QStringLiteral("No sound server is running."),
         QStringLiteral("Tavo could not start system-audio capture. No sound server is running.")},
        {"microphone", microphone, QStringLiteral("No audio input device available."),
         QStringLiteral("Tavo could not start microphone capture. No audio input device available.")},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        c.failing.startFailure = TavoError(c.reason);
        EXPECT_EQ(start(), c.message);
        EXPECT_FALSE(session->isRunning());
        // The system audio, when it had started, was stopped again before the failure was told.
        EXPECT_FALSE(systemAudio.isRunning());
        EXPECT_FALSE(microphone.isRunning());
        // Cleared so that the next case has a single failing source and the start after the loop
        // has none.
        c.failing.startFailure.reset();
    }
    EXPECT_EQ(microphone.starts, 1); // never tried while the system audio failed

    // Nothing is left over: the next meeting starts as usual.
    ASSERT_EQ(start(), std::nullopt);
    EXPECT_TRUE(stop().microphoneSamples->empty());
}

// The system audio stops on its own queue: the failure waits for it, so whoever hears "did not
// start" (the page, a test, the next start) never meets it still recording.
TEST_F(MeetingCaptureSessionTest, AFailedStartIsToldOnlyOnceTheSystemAudioHasStopped) {
    microphone.startFailure = TavoError(QStringLiteral("No audio input device available."));
    // Has to be set before start(), or the stop that follows the microphone's failure could be
    // over before the test looks.
    systemAudio.holdStops(true);
    // Carries two facts: having a value means the answer came, and the value is whether the system
    // audio ran at that moment, read inside the callback.
    std::optional<bool> systemAudioRanWhenTold;
    session->start(
        [&](std::optional<MeetingCaptureStartFailure>) { systemAudioRanWhenTold = systemAudio.isRunning(); });
    ASSERT_TRUE(test::waitUntil([&] { return systemAudio.aStopIsHeld(); }));
    // The stop has begun and cannot end: the answer must still be to come.
    EXPECT_FALSE(systemAudioRanWhenTold.has_value()) << "told while the system audio still recorded";
    // Lets the held stop finish; until then the answer cannot come and the wait below would run
    // out.
    systemAudio.holdStops(false);
    ASSERT_TRUE(test::waitUntil([&] { return systemAudioRanWhenTold.has_value(); }));
    EXPECT_FALSE(*systemAudioRanWhenTold);
    EXPECT_FALSE(session->isRunning());
}

TEST_F(MeetingCaptureSessionTest, ASourceThatEndsMidMeetingIsReportedAndTheOtherGoesOn) {
    ASSERT_EQ(start(), std::nullopt);
    systemAudio.deliver(std::vector<float>(160, 0.3f));
    microphone.deliver(std::vector<float>(160, 0.2f));
    systemAudio.interrupt(QStringLiteral("The sound output being recorded went away."));
    ASSERT_TRUE(test::waitUntil([&] { return !interruptions.empty(); }));
    EXPECT_EQ(interruptions[0], std::pair(MeetingCaptureSource::systemAudio,
                                          QStringLiteral("The sound output being recorded went away.")));
    EXPECT_EQ(session->systemAudioInterruption(), QStringLiteral("The sound output being recorded went away."));
    EXPECT_TRUE(session->isRunning()); // the meeting goes on with the microphone

    microphone.deliver(std::vector<float>(160, 0.2f));
    const MeetingAudioCapture capture = stop();
    // 160 samples from before the interruption and 160 after it; the system track keeps the 160 it
    // had.
    EXPECT_EQ(capture.microphoneSamples->size(), 320u);
    EXPECT_EQ(*capture.systemSamples, std::vector<float>(160, 0.3f));
    EXPECT_EQ(capture.systemAudioInterruption, QStringLiteral("The sound output being recorded went away."));
    EXPECT_FALSE(capture.microphoneInterruption);
    // Stopping must not report the ended source a second time.
    EXPECT_EQ(interruptions.size(), 1u);

    // A new meeting starts with a clean record.
    ASSERT_EQ(start(), std::nullopt);
    EXPECT_FALSE(session->systemAudioInterruption());
    stop();
}

TEST_F(MeetingCaptureSessionTest, StopWithoutACaptureGivesEmptyTracks) {
    // Stop answers here as well, with tracks that can be dereferenced and are empty, so callers
    // need no special case for a session that was not started.
    const MeetingAudioCapture capture = stop();
    EXPECT_TRUE(capture.microphoneSamples->empty() && capture.systemSamples->empty());
    EXPECT_EQ(capture.duration, 0);
    EXPECT_FALSE(capture.systemAudioAvailable);
}

TEST(MeetingCaptureStartErrorTest, DescriptionsNameTheSourceAndTheReason) {
    EXPECT_EQ(
        MeetingCaptureStartError::systemAudioUnavailable(QStringLiteral("No sound server is running.")).description(),
        QStringLiteral("Tavo could not start system-audio capture. No sound server is running."));
    EXPECT_TRUE(MeetingCaptureStartError::microphoneUnavailable(QStringLiteral("x"))
                    .description()
                    .startsWith(QStringLiteral("Tavo could not start microphone capture. ")));
    EXPECT_TRUE(
        MeetingCaptureStartError::systemAudioPermissionRequired().description().contains(QStringLiteral("Zoom")));
    // The answer depends on the kind of error and not on its text, as the empty reasons show.
    EXPECT_TRUE(MeetingCaptureStartError::systemAudioUnavailable({}).concernsSystemAudio());
    EXPECT_TRUE(MeetingCaptureStartError::systemAudioPermissionRequired().concernsSystemAudio());
    EXPECT_FALSE(MeetingCaptureStartError::microphoneUnavailable({}).concernsSystemAudio());
}

} // namespace
} // namespace tavo

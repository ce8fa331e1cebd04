// States, refusals, the job queue and the overlay's messages of the dictation controller.
#include "ControllerFixture.h"

namespace tavo::test {
namespace {

const QString startSound = QStringLiteral("audio-volume-change");
const QString successSound = QStringLiteral("message");

// The controller gets just a recorder and an overlay, and prepare() is never called, so the
// loading state and status checked here come from its construction.
TEST_F(ControllerTest, ANewControllerIsLoadingAndAStartOnlyShowsThePreparation) {
    Settings::setTranscriptionModel(TranscriptionModelID::whisperBaseEnglish);
    DictationControllerParts parts;
    parts.recorder = std::make_unique<AudioRecorder>(std::make_unique<FakeCapture>(capture));
    parts.overlay = std::make_unique<FakeOverlay>();
    // The plain pointer has to be taken before the parts are moved into the controller, which owns
    // the overlay from then on.
    auto* fresh = static_cast<FakeOverlay*>(parts.overlay.get());
    DictationController second(std::move(parts));
    const auto loading = ModelPreparationStatus::loading(TranscriptionModelID::whisperBaseEnglish);
    EXPECT_EQ(second.state(), DictationState::loadingModel);
    EXPECT_EQ(second.modelPreparationStatus(), loading);

    second.startRecording();
    EXPECT_EQ(fresh->current, QStringLiteral("model: ") + loading.compactTitle());
    EXPECT_EQ(second.state(), DictationState::loadingModel);
    EXPECT_EQ(second.modelPreparationStatus(), loading);
    EXPECT_FALSE(capture.running);
}

TEST_F(ControllerTest, RefusedStartsLeaveTheStateAndTheMicrophoneAlone) {
    struct Case {
        const char* name;
        // Run after makeReady(). The lambdas reach the fixture's members when they are called, so
        // they act on the controller and loader made by the latest SetUp(), not on those that
        // stood when the table was built.
        std::function<void()> arrange;
        DictationState expectedState;
        QString expectedOverlay; // empty: unchanged
    };
    const Case cases[] = {
        {"meeting capture while idle", [&] { controller->setCaptureActive(CaptureSource::meeting, true); },
         DictationState::idle, QStringLiteral("message: Meeting Mode is recording")},
        {"voice recording", [&] { controller->setCaptureActive(CaptureSource::voiceRecording, true); },
         DictationState::idle, QStringLiteral("message: Voice Studio is recording your voice")},
        {"file transcription holds the controller", [&] { ASSERT_TRUE(controller->beginExclusiveTranscription()); },
         DictationState::transcribing, QStringLiteral("message: Tavo is busy with another transcription.")},
        {"no microphone", [&] { microphoneAuthorized = false; }, DictationState::idle,
         QStringLiteral("message: Microphone access is unavailable")},
        {"model failed",
         [&] {
             controller->prepare();
             loader->requests.back().callbacks.failed(QStringLiteral("The download failed."));
             // The failed preparation has already put this same message on the overlay. Clearing
             // it makes sure that the text found later comes from startRecording().
             overlay->current.clear();
         },
         DictationState::noModel,
         QStringLiteral("message: ") +
             ModelPreparationStatus::failed(Settings::transcriptionModel(), QStringLiteral("The download failed."))
                 .compactTitle() +
             QStringLiteral(": The download failed.")}, // a start without a model says why
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TearDown();
        SetUp();
        makeReady();
        c.arrange();
        // Taken after arrange(), so that the comparison covers the refused start alone.
        const std::size_t soundsBefore = playedSounds().size();
        controller->startRecording();
        EXPECT_EQ(controller->state(), c.expectedState);
        EXPECT_EQ(overlay->current, c.expectedOverlay);
        EXPECT_FALSE(capture.running);
        EXPECT_FALSE(silencer->silenced);
        EXPECT_EQ(playedSounds().size(), soundsBefore);
    }
}

TEST_F(ControllerTest, AFailingMicrophoneReportsItsErrorAndPutsTheOutputBack) {
    makeReady();
    capture.beginFailure = TavoError(QStringLiteral("No audio input device available."));
    controller->startRecording();
    // The state is already recording when startRecording() returns, since the microphone is
    // reached on another thread. Waiting for idle therefore means waiting for the error to come
    // back.
    ASSERT_TRUE(waitUntil([&] { return controller->state() == DictationState::idle; }));
    EXPECT_EQ(overlay->current, QStringLiteral("message: Mic error: No audio input device available."));
    EXPECT_FALSE(silencer->silenced);
}

// Reaching the microphone happens off the main thread: the key is answered at once, and a
// server that turns out not to answer ends the dictation with its own message.
TEST_F(ControllerTest, TheKeyIsAnsweredAtOnceWhileTheMicrophoneIsReached) {
    makeReady();
    capture.hold();
    controller->startRecording();
    EXPECT_EQ(controller->state(), DictationState::recording);
    EXPECT_EQ(overlay->current, QStringLiteral("listening"));
    // The start sound belongs to the key press and does not wait for the microphone, which is not
    // running yet.
    EXPECT_EQ(playedSounds(), std::vector<QString>{startSound});
    ASSERT_TRUE(waitUntil([&] { return capture.waiting.load(); }));
    EXPECT_FALSE(capture.running);

    // Set while the attempt is held and before it is let go, so that the attempt already under way
    // is the one that fails.
    capture.beginFailure = TavoError(QStringLiteral("The sound server is not answering."));
    capture.release();
    ASSERT_TRUE(waitUntil([&] { return controller->state() == DictationState::idle; }));
    EXPECT_EQ(overlay->current, QStringLiteral("message: Mic error: The sound server is not answering."));
    EXPECT_FALSE(silencer->silenced);
    EXPECT_FALSE(capture.running);
}

// The key let go while the sound server has not answered yet (a stopped server answers only at
// its deadline): nothing was heard, and a dictation held long enough to be meant says why.
TEST_F(ControllerTest, EndingADictationWhoseMicrophoneIsStillReachedLeavesNothingRunning) {
    makeReady();
    struct Case {
        const char* name;
        bool finish;
        // How far the fixture's clock moves between the start and the end. It tells a tap from a
        // dictation that was meant: 100 ms ends silently, three seconds ends with the error, and a
        // cancel is silent even after three seconds.
        std::chrono::milliseconds held;
        QString expectedOverlay;
    };
    const Case cases[] = {
        {"let go after a tap", true, std::chrono::milliseconds(100), QStringLiteral("hidden")},
        {"let go after three seconds", true, std::chrono::seconds(3),
         QStringLiteral("message: Mic error: The sound server is not answering.")},
        {"cancelled after three seconds", false, std::chrono::seconds(3), QStringLiteral("hidden")},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        capture.hold();
        controller->startRecording();
        // Makes sure the attempt is really blocked inside the capture, so that the end of the
        // dictation meets it there.
        ASSERT_TRUE(waitUntil([&] { return capture.waiting.load(); }));
        clock->advance(c.held);
        if (c.finish)
            controller->finishRecording();
        else
            controller->cancelRecording();
        EXPECT_EQ(controller->state(), DictationState::idle);
        // No audio was heard, so even the finished dictations queue no job and the state goes
        // straight to idle.
        EXPECT_EQ(controller->pendingJobCount(), 0);
        EXPECT_EQ(overlay->current, c.expectedOverlay);
        clock->advance(DictationController::transientMessageDuration);
        EXPECT_EQ(overlay->current, QStringLiteral("hidden"));
        // The wait is called off although the server still does not answer.
        ASSERT_TRUE(waitUntil([&] { return !capture.waiting; }));
        // The server answers after all, but too late: the abandoned attempt must not start the
        // microphone, silence the output or move the state.
        capture.release();
        // The condition never holds, so this just gives a late start 50 ms in which to show
        // itself. The result is ignored on purpose.
        waitUntil([] { return false; }, std::chrono::milliseconds(50));
        EXPECT_FALSE(capture.running);
        EXPECT_EQ(controller->state(), DictationState::idle);
        EXPECT_FALSE(silencer->silenced);
    }
    // The next dictation is not held up by the ones called off.
    dictate(4800, 0.5f);
    ASSERT_TRUE(waitForIdle());
    EXPECT_EQ(engine->transcribed(), std::vector<float>{0.5f});
}

TEST_F(ControllerTest, RecordingSilencesTheOutputOnlyWhenAskedAndRestoresItAtTheEnd) {
    makeReady();
    // Too short to become a job, which does not matter here: the output is silenced from the start
    // of a recording, whatever its length.
    record(100);
    EXPECT_TRUE(silencer->silenced);
    EXPECT_EQ(playedSounds(), std::vector<QString>{startSound});
    EXPECT_EQ(overlay->current, QStringLiteral("listening"));
    controller->cancelRecording();
    EXPECT_FALSE(silencer->silenced);

    // The setting is read anew for each recording, so the change works on the same controller
    // without another preparation.
    setBool(SettingsKey::silenceSystemAudioWhileRecording, false);
    record(100);
    EXPECT_FALSE(silencer->silenced);
    controller->cancelRecording();
}

TEST_F(ControllerTest, ATakeOfAtLeastPointThreeSecondsBecomesAJob) {
    makeReady();
    // At 16,000 samples a second, 0.3 seconds are 4800 samples. One sample fewer is dropped
    // without a message or a job, while exactly 4800 is accepted and stored with a duration of
    // 0.3.
    dictate(4799);
    EXPECT_EQ(controller->state(), DictationState::idle);
    EXPECT_EQ(overlay->current, QStringLiteral("hidden"));
    EXPECT_EQ(controller->pendingJobCount(), 0);
    EXPECT_FALSE(controller->processingJob());

    dictate(4800, 0.5f);
    EXPECT_EQ(controller->state(), DictationState::transcribing);
    ASSERT_TRUE(waitForIdle());
    // The level names the take: a single 0.5 shows that the shorter one never reached the engine.
    EXPECT_EQ(engine->transcribed(), std::vector<float>{0.5f});
    ASSERT_EQ(records->history.size(), 1u);
    EXPECT_DOUBLE_EQ(records->history[0].duration, 0.3);
}

TEST_F(ControllerTest, ChainedRecordingsAreTranscribedAndInsertedInOrder) {
    makeReady();
    engine->hold();
    engine->answers = {{1.f, QStringLiteral("One.")}, {2.f, QStringLiteral("Two.")}, {3.f, QStringLiteral("Three.")}};
    dictate(8000, 1.f);
    // Job 1 must have left the queue before the count below. The pending count leaves out the job
    // being processed and the recording still running, so with job 1 at the engine and take 3 at
    // the microphone just job 2 is counted.
    ASSERT_TRUE(waitUntil([&] { return engine->started() == 1; }));
    dictate(8000, 2.f);
    record(8000, 3.f);
    EXPECT_EQ(controller->pendingJobCount(), 1);

    // Job 1 lands during the third recording: inserted, but silently.
    engine->release();
    ASSERT_TRUE(waitUntil([&] { return desktop->inserted.size() == 1; }));
    EXPECT_EQ(controller->state(), DictationState::recording);
    EXPECT_TRUE(desktop->recording) << "a paste may wait for the key held for this recording";
    EXPECT_EQ(playedSounds(), (std::vector<QString>{startSound, startSound, startSound}));

    controller->finishRecording();
    EXPECT_FALSE(desktop->recording);
    // Two more permits, one for job 2 and one for job 3.
    engine->release(2);
    ASSERT_TRUE(waitForIdle());
    ASSERT_EQ(desktop->inserted.size(), 3u);
    EXPECT_EQ(desktop->inserted[0].text, QStringLiteral("One."));
    // Same field within seconds: each continues the one before.
    EXPECT_EQ(desktop->inserted[1].text, QStringLiteral(" Two."));
    EXPECT_EQ(desktop->inserted[2].text, QStringLiteral(" Three."));
    // Each take was transcribed once, in the order of recording, although they overlapped.
    EXPECT_EQ(engine->transcribed(), (std::vector<float>{1.f, 2.f, 3.f}));
    const std::vector<QString> played = playedSounds();
    // Three insertions but two success sounds, as the first landed while the microphone was open.
    EXPECT_EQ(std::count(played.begin(), played.end(), successSound), 2);
    EXPECT_EQ(overlay->current, QStringLiteral("hidden"));
}

TEST_F(ControllerTest, WithoutChainingTheShortcutWaitsForTheTranscription) {
    setBool(SettingsKey::enableZeroWaitChaining, false);
    makeReady();
    engine->hold();
    dictate(8000);
    // With chaining off, a press during a transcription is ignored: the state stays as it was and
    // the microphone is not opened.
    controller->startRecording();
    EXPECT_EQ(controller->state(), DictationState::transcribing);
    EXPECT_FALSE(capture.running);
}

TEST_F(ControllerTest, EscapeDiscardsOnlyTheRunningRecordingWithoutSoundOrMessage) {
    makeReady();
    record(8000);
    controller->cancelRecording();
    EXPECT_EQ(controller->state(), DictationState::idle);
    EXPECT_EQ(overlay->current, QStringLiteral("hidden"));

    engine->hold();
    dictate(8000, 1.f);
    dictate(8000, 2.f); // job 2 waits behind job 1
    record(8000, 3.f);
    const auto soundsBefore = playedSounds().size();
    controller->cancelRecording();
    // Cancelling returns to what is still going on: with two jobs unfinished that is transcribing,
    // not idle, and the overlay follows.
    EXPECT_EQ(controller->state(), DictationState::transcribing);
    EXPECT_EQ(overlay->current, QStringLiteral("transcribing"));
    EXPECT_EQ(playedSounds().size(), soundsBefore);
    // Two permits are enough for everything left. The discarded take would have shown up as a 3 in
    // the list below.
    engine->release(2);
    ASSERT_TRUE(waitForIdle());
    EXPECT_EQ(engine->transcribed(), (std::vector<float>{1.f, 2.f}));

    // Outside a recording both do nothing.
    states.clear();
    controller->finishRecording();
    controller->cancelRecording();
    EXPECT_TRUE(states.empty());
}

TEST_F(ControllerTest, AMessageFallsBackAfterThreeSecondsUnlessTheStateMovesOn) {
    makeReady();
    microphoneAuthorized = false;
    controller->startRecording();
    controller->setState(DictationState::idle); // idle keeps the message
    // One millisecond short of the limit the message still stands; the next step makes 3000 ms and
    // takes it away.
    clock->advance(std::chrono::milliseconds(2999));
    EXPECT_EQ(overlay->current, QStringLiteral("message: Microphone access is unavailable"));
    clock->advance(std::chrono::milliseconds(1));
    EXPECT_EQ(overlay->current, QStringLiteral("hidden"));

    controller->startRecording();
    microphoneAuthorized = true;
    record(100); // a recording within the 3 s cancels the fall-back
    // Four seconds are past the message's end. Had its timer survived the new recording, the
    // listening overlay would be hidden by now.
    clock->advance(std::chrono::seconds(4));
    EXPECT_EQ(overlay->current, QStringLiteral("listening"));
    controller->cancelRecording();
}

TEST_F(ControllerTest, HiddenDisplayShowsNothingWhileWorkingButStillShowsMessages) {
    Settings::setListeningDisplayMode(ListeningDisplayMode::hidden);
    makeReady();
    // Clears the log so that the loop below sees just this dictation, from the press to the end of
    // its job.
    overlay->calls.clear();
    dictate(8000);
    ASSERT_TRUE(waitForIdle());
    for (const QString& call : overlay->calls)
        EXPECT_EQ(call, QStringLiteral("hidden"));
    // A take at level 0.2 now yields an empty text, which leads to a message. Messages are shown
    // even when the working displays are hidden.
    engine->answers = {{0.2f, QString()}};
    dictate(8000, 0.2f);
    ASSERT_TRUE(waitUntil([&] { return overlay->current == QStringLiteral("message: No speech detected"); }));
}

TEST_F(ControllerTest, APrivateSessionStartedDuringARecordingMakesOnlyThatJobPrivate) {
    makeReady();
    engine->hold();
    dictate(8000, 1.f);
    record(8000, 2.f);
    // Job 1 is still at the engine when the mark is set. The mark belongs to the recording that is
    // running, so job 1 keeps its place in the history.
    controller->markCurrentRecordingPrivate();
    controller->finishRecording();
    engine->release(2);
    ASSERT_TRUE(waitForIdle());
    ASSERT_EQ(records->history.size(), 1u); // only the first job's
    // Both jobs are counted as usage; the private one is flagged there rather than left out.
    ASSERT_EQ(records->usage.size(), 2u);
    EXPECT_FALSE(records->usage[0].isPrivate);
    EXPECT_TRUE(records->usage[1].isPrivate);
}

TEST_F(ControllerTest, CapturesAreCountedPerSourceAndMeetingPrivacyStaysUntilItsCaptureEnds) {
    makeReady();
    controller->setCaptureActive(CaptureSource::meeting, true);
    EXPECT_FALSE(controller->meetingCapturePrivacy().wasPrivate);
    controller->setCaptureActive(CaptureSource::voiceRecording, true);
    // No dictation is running, yet the mark is not lost: it applies to the meeting capture that is
    // active.
    controller->markCurrentRecordingPrivate();
    EXPECT_TRUE(controller->meetingCapturePrivacy().wasPrivate);

    // The end of one source must not clear what belongs to another: the meeting keeps its privacy
    // mark and still refuses a dictation.
    controller->setCaptureActive(CaptureSource::voiceRecording, false);
    EXPECT_TRUE(controller->meetingCapturePrivacy().wasPrivate);
    controller->startRecording();
    EXPECT_EQ(overlay->current, QStringLiteral("message: Meeting Mode is recording"));

    controller->setCaptureActive(CaptureSource::meeting, false);
    EXPECT_FALSE(controller->meetingCapturePrivacy().isActive);
    EXPECT_FALSE(controller->meetingCapturePrivacy().wasPrivate);
    record(100);
    controller->cancelRecording();

    // A capture that starts inside a private session is private from its first moment, without a
    // separate mark.
    PrivateSessionController::shared().setActive(true);
    controller->setCaptureActive(CaptureSource::meeting, true);
    EXPECT_TRUE(controller->meetingCapturePrivacy().wasPrivate);
}

TEST_F(ControllerTest, AnExclusiveTranscriptionNeedsAnIdleControllerAndEndsInIdle) {
    makeReady();
    engine->hold();
    dictate(8000);
    // The held job makes the controller busy, so the request is refused and must be made again
    // once it is idle.
    EXPECT_FALSE(controller->beginExclusiveTranscription());
    engine->release();
    ASSERT_TRUE(waitForIdle());

    ASSERT_TRUE(controller->beginExclusiveTranscription());
    EXPECT_EQ(controller->state(), DictationState::transcribing);
    // The hold does not nest: a second request is refused even though the first came the same way,
    // so a single end call is enough to free the controller.
    EXPECT_FALSE(controller->beginExclusiveTranscription());
    controller->startRecording(); // chaining is on, yet the file keeps the microphone out
    EXPECT_FALSE(capture.running);
    controller->endExclusiveTranscription();
    EXPECT_EQ(controller->state(), DictationState::idle);
    record(100);
    controller->cancelRecording();
}

TEST_F(ControllerTest, TheOverlayMovesToTheCaretOnceItIsKnown) {
    makeReady();
    // The desktop keeps back its answer about the target field, so the recording starts with the
    // caret still unknown.
    desktop->holdDetails = true;
    desktop->frontCaret = QRect(300, 200, 2, 18);
    record(100);
    EXPECT_EQ(controller->targetCaret(), std::nullopt);
    EXPECT_EQ(overlay->placements, 0);
    // Delivers the answer during the recording. The controller stores the caret and has the
    // overlay placed once more.
    desktop->heldDetails.front()();
    EXPECT_EQ(controller->targetCaret(), QRect(300, 200, 2, 18));
    EXPECT_EQ(overlay->placements, 1);
    controller->cancelRecording();
    // The caret belongs to one recording and is forgotten with it, so the next cannot be placed by
    // an old position.
    EXPECT_EQ(controller->targetCaret(), std::nullopt);
}

TEST_F(ControllerTest, TerminationStopsTheMicrophoneAndRestoresTheOutput) {
    makeReady();
    record(8000);
    controller->prepareForTermination();
    EXPECT_FALSE(capture.running);
    EXPECT_FALSE(silencer->silenced);
    // Termination stops the devices directly and does not end the dictation in the usual way, so
    // the state stays at recording.
    EXPECT_EQ(controller->state(), DictationState::recording);
}

TEST_F(ControllerTest, AMicrophoneThatGoesAwayEndsTheRecordingAndKeepsWhatWasHeard) {
    makeReady();
    record(8000, 0.7f);
    // Keeps the transcription from finishing before the message has been seen.
    engine->hold();
    // Calls the handler as the capture would when the device goes away. The recording then ends
    // like a finished one, not a cancelled one: its 8000 samples are half a second, enough for a
    // job, and reach the engine at level 0.7.
    capture.handlers.interrupted(TavoError(QStringLiteral("The microphone was disconnected.")));
    // Said on the overlay, not only logged; then the overlay goes back to the transcription.
    ASSERT_TRUE(waitUntil([&] {
        return overlay->current == QStringLiteral("message: Recording stopped: The microphone was disconnected.");
    }));
    engine->release(1);
    ASSERT_TRUE(waitUntil([&] { return !engine->transcribed().empty(); }));
    EXPECT_EQ(engine->transcribed(), std::vector<float>{0.7f});
    ASSERT_TRUE(waitForIdle());
}

// A notice that comes while the user speaks waits for the end of the recording.
TEST_F(ControllerTest, ANoticeDuringARecordingIsShownWhenItEnds) {
    makeReady();
    record(8000);
    controller->showNotice(QStringLiteral("Tavo could not read history.json and kept it aside."));
    EXPECT_NE(overlay->current, QStringLiteral("message: Tavo could not read history.json and kept it aside."));
    // Even a cancel, which is otherwise silent, brings up the waiting notice. Its three seconds
    // count from here, not from the call that gave it.
    controller->cancelRecording();
    EXPECT_EQ(overlay->current, QStringLiteral("message: Tavo could not read history.json and kept it aside."));
    clock->advance(std::chrono::seconds(3));
    EXPECT_EQ(overlay->current, QStringLiteral("hidden"));
}

} // namespace
} // namespace tavo::test

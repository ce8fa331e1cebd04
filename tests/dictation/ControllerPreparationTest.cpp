// Model preparation and the live preview while recording.
#include "ControllerFixture.h"

#include <algorithm>

namespace tavo::test {
namespace {

using Kind = ModelPreparationStatus::Kind;

// The loader is played by hand: each prepare() leaves a request whose callbacks the test can call
// at a time of its choosing, so the answers of a replaced request can be delivered after its
// successor has begun.
TEST_F(ControllerTest, OnlyTheLatestPreparationReportsAndSetsTheState) {
    std::vector<ModelPreparationStatus> published;
    controller->onModelPreparationChange = [&](const ModelPreparationStatus& s) { published.push_back(s); };
    const TranscriptionModelID model = Settings::transcriptionModel();
    // With the model not installed, prepare() itself publishes downloading at 0, before the loader
    // has reported anything. The next test leaves this flag alone and sees loading instead.
    loader->installed = false;
    controller->prepare();
    controller->prepare();
    ASSERT_EQ(loader->requests.size(), 2u);
    EXPECT_TRUE(*loader->requests[0].cancelled);
    EXPECT_EQ(published, (std::vector{ModelPreparationStatus::downloading(model, 0),
                                      ModelPreparationStatus::downloading(model, 0)}));

    // The first request's flag was set by the second prepare(), but a running task may still
    // report. Progress, success and failure are each tried: the count staying at 2 shows that none
    // was published, and loadingModel shows that neither the late engine nor the late failure
    // moved the state.
    auto& first = loader->requests[0].callbacks;
    first.progress(ModelPreparationStatus::downloading(model, 0.5));
    first.loaded(std::make_shared<FakeEngine>());
    first.failed(QStringLiteral("Too late."));
    EXPECT_EQ(published.size(), 2u);
    EXPECT_EQ(controller->state(), DictationState::loadingModel);

    auto& second = loader->requests[1].callbacks;
    second.progress(ModelPreparationStatus::downloading(model, 0.25));
    EXPECT_EQ(overlay->current,
              QStringLiteral("model: ") + ModelPreparationStatus::downloading(model, 0.25).compactTitle());
    // The loader never sends ready itself: that status comes from the controller once it is handed
    // an engine, together with the step to idle and the hiding of the overlay.
    second.progress(ModelPreparationStatus::loading(model));
    second.loaded(std::make_shared<FakeEngine>());
    EXPECT_EQ(published.back(), ModelPreparationStatus::ready(model));
    EXPECT_EQ(controller->state(), DictationState::idle);
    EXPECT_EQ(overlay->current, QStringLiteral("hidden"));
}

// The reason is said in the overlay, which then falls back like any message: the status menu
// keeps the reason, with "Try Again".
TEST_F(ControllerTest, AFailedPreparationSaysWhyAndTheMessageFallsBack) {
    makeReady();
    const TranscriptionModelID model = Settings::transcriptionModel();
    controller->prepare(); // the old engine is let go at once
    // The status leaves ready within the prepare() call, before the loader has answered.
    EXPECT_EQ(controller->modelPreparationStatus(), ModelPreparationStatus::loading(model));
    const QString message = QStringLiteral("Tavo could not load the selected model into memory.");
    loader->requests.back().callbacks.failed(message);
    EXPECT_EQ(controller->state(), DictationState::noModel);
    EXPECT_EQ(controller->modelPreparationStatus(), ModelPreparationStatus::failed(model, message));
    EXPECT_EQ(overlay->current, QStringLiteral("message: ") +
                                    ModelPreparationStatus::failed(model, message).compactTitle() +
                                    QStringLiteral(": ") + message);
    // The time is the fixture's clock, so the three seconds pass at once and the fall-back runs
    // without a real wait.
    clock->advance(std::chrono::seconds(3));
    EXPECT_EQ(overlay->current, QStringLiteral("hidden"));
}

// The launch's own preparation shows nothing on the overlay (no window appears at start), until a
// dictation waits for the model: from then on the overlay follows it; a press after it failed
// says why.
TEST_F(ControllerTest, TheLaunchsPreparationShowsOnlyOnceADictationWaitsForIt) {
    const TranscriptionModelID model = Settings::transcriptionModel();
    loader->installed = false;
    std::vector<ModelPreparationStatus> published;
    controller->onModelPreparationChange = [&](const ModelPreparationStatus& s) { published.push_back(s); };
    // Starts the log afresh, so that the check below judges just what the quiet preparation does
    // to the overlay.
    overlay->calls.clear();
    controller->prepare(/*quietly=*/true);
    loader->requests.back().callbacks.progress(ModelPreparationStatus::downloading(model, 0.5));
    const QString message = QStringLiteral("The model hub could not be reached.");
    loader->requests.back().callbacks.failed(message);
    // The three are downloading at 0 from prepare() itself, 0.5 from the loader, and the failure.
    EXPECT_EQ(published.size(), 3u) << "the status menu and the Models page still hear every step";
    EXPECT_EQ(controller->state(), DictationState::noModel);
    // Hiding is allowed, since it puts nothing on the screen. The streamed back() is evaluated
    // only when the check fails, and an empty log passes it, so back() is never called on an empty
    // list.
    EXPECT_TRUE(std::all_of(overlay->calls.begin(), overlay->calls.end(), [](const QString& call) {
        return call == QStringLiteral("hidden");
    })) << overlay->calls.back().toStdString();
    // Without a model the start shows the stored failure, which the quiet preparation had kept off
    // the overlay.
    controller->startRecording();
    EXPECT_EQ(overlay->current, QStringLiteral("message: ") +
                                    ModelPreparationStatus::failed(model, message).compactTitle() +
                                    QStringLiteral(": ") + message);

    overlay->calls.clear();
    // The press above does not make later preparations visible: a new quiet one begins silent
    // again, without even a hide.
    controller->prepare(/*quietly=*/true);
    EXPECT_TRUE(overlay->calls.empty());
    // This start meets a preparation under way. The overlay first catches up with the present
    // status, 0, and then follows the progress to 0.25 although prepare() was called quietly.
    controller->startRecording();
    EXPECT_EQ(overlay->current,
              QStringLiteral("model: ") + ModelPreparationStatus::downloading(model, 0).compactTitle());
    loader->requests.back().callbacks.progress(ModelPreparationStatus::downloading(model, 0.25));
    EXPECT_EQ(overlay->current,
              QStringLiteral("model: ") + ModelPreparationStatus::downloading(model, 0.25).compactTitle());
}

// A download the user stops is stopped: its task is told, nothing it still reports is shown, and
// the model reads as not ready with the reason, so its card offers Try Again. Only a download
// can be stopped this way.
TEST_F(ControllerTest, CancellingADownloadStopsItAndSaysSo) {
    const TranscriptionModelID model = Settings::transcriptionModel();
    loader->installed = false;
    controller->prepare();
    auto& download = loader->requests.back();
    download.callbacks.progress(ModelPreparationStatus::downloading(model, 0.1));
    controller->cancelModelDownload();
    EXPECT_TRUE(*download.cancelled);
    // The controller writes this reason itself, as a failed status. It must outlast what the
    // stopped task still sends: the progress of 0.2 would bring the download back on show, and the
    // task's own error text would replace the reason.
    const auto cancelled = ModelPreparationStatus::failed(model, QStringLiteral("You cancelled the download."));
    EXPECT_EQ(controller->modelPreparationStatus(), cancelled);
    EXPECT_EQ(controller->state(), DictationState::noModel);
    download.callbacks.progress(ModelPreparationStatus::downloading(model, 0.2));
    download.callbacks.failed(QStringLiteral("Operation canceled"));
    EXPECT_EQ(controller->modelPreparationStatus(), cancelled);

    makeReady();
    // Counted after makeReady(), which makes a request of its own. With a loaded model the cancel
    // must then change nothing: the state stays idle, no request is added and the finished one is
    // not marked cancelled.
    const std::size_t requests = loader->requests.size();
    controller->cancelModelDownload();
    EXPECT_EQ(controller->state(), DictationState::idle);
    EXPECT_EQ(loader->requests.size(), requests);
    EXPECT_FALSE(*loader->requests.back().cancelled);
}

TEST_F(ControllerTest, TheModelCannotChangeWhileDictationsAreUnderWay) {
    makeReady();
    // Holding the engine keeps the job unfinished, so the model change below surely meets a
    // dictation under way.
    engine->hold();
    dictate(8000);
    const TranscriptionModelID before = Settings::transcriptionModel();
    // A refusal is complete: it returns false, leaves the setting as it was and asks nothing of
    // the loader, whose one request is the one from makeReady().
    EXPECT_FALSE(controller->changeModel(TranscriptionModelID::whisperBaseEnglish));
    EXPECT_EQ(overlay->current, QStringLiteral("message: Finish current dictations before changing models"));
    EXPECT_EQ(Settings::transcriptionModel(), before);
    EXPECT_EQ(loader->requests.size(), 1u);
    engine->release();
    ASSERT_TRUE(waitForIdle());

    // Once idle, the same call stores the setting and starts the preparation at once, so the
    // caller need not call prepare() as well.
    EXPECT_TRUE(controller->changeModel(TranscriptionModelID::whisperBaseEnglish));
    EXPECT_EQ(Settings::transcriptionModel(), TranscriptionModelID::whisperBaseEnglish);
    EXPECT_EQ(loader->requests.back().model, TranscriptionModelID::whisperBaseEnglish);
    EXPECT_EQ(controller->state(), DictationState::loadingModel);
}

TEST_F(ControllerTest, RetryUsesTheEngineLoadedNow) {
    makeReady();
    dictate(8000, 0.3f);
    ASSERT_TRUE(waitForIdle());
    ASSERT_TRUE(controller->changeModel(TranscriptionModelID::whisperBaseEnglish));
    auto whisper = std::make_shared<FakeEngine>();
    // The fake engine picks its answer by the level of the samples. The take was recorded at 0.3,
    // and this answer is given to the new engine alone, so the text shows both that the old take
    // was used again and which engine heard it.
    whisper->answers = {{0.3f, QStringLiteral("From Whisper")}};
    loader->requests.back().callbacks.loaded(whisper);
    controller->retryLastDictation();
    // The first insertion came from the original dictation, so the retry's is the second, at index
    // 1.
    ASSERT_TRUE(waitUntil([&] { return desktop->inserted.size() == 2; }));
    EXPECT_EQ(desktop->inserted[1].text, QStringLiteral("From Whisper"));
    EXPECT_EQ(records->history.back().modelName, displayName(TranscriptionModelID::whisperBaseEnglish));
    ASSERT_TRUE(waitForIdle());
}

TEST_F(ControllerTest, NoEngineMeansAnEmptyTranscription) {
    // Setting the state by hand gives an idle controller into which no engine was loaded, so the
    // recording is accepted and its job finds nothing to transcribe with. It must still end in
    // idle, with the message for empty text.
    controller->setState(DictationState::idle);
    dictate(8000);
    ASSERT_TRUE(waitForIdle());
    EXPECT_EQ(overlay->current, QStringLiteral("message: No speech detected"));
}

TEST_F(ControllerTest, TheMetersGetEveryBlockOnlyWhileTheirRecordingRuns) {
    for (ListeningDisplayMode mode : {ListeningDisplayMode::waveform, ListeningDisplayMode::signalMeter}) {
        // The framework has already run SetUp() for the first pass. Tearing down and setting up by
        // hand gives each mode its own controller and an overlay whose block count starts at 0.
        TearDown();
        SetUp();
        Settings::setListeningDisplayMode(mode);
        makeReady();
        record(0);
        EXPECT_EQ(overlay->current,
                  mode == ListeningDisplayMode::waveform ? QStringLiteral("waveform") : QStringLiteral("meter"));
        feed(800, 0.2f);
        feed(800, 0.2f);
        // Blocks reach the overlay through the event loop. The third one below is fed but not yet
        // delivered when the recording is cancelled, so it arrives late and must be dropped: the
        // count stays at 2.
        QCoreApplication::processEvents();
        EXPECT_EQ(overlay->blocks, 2);
        feed(800, 0.2f); // still on its way when the recording ends
        controller->cancelRecording();
        QCoreApplication::processEvents();
        EXPECT_EQ(overlay->blocks, 2);
    }
}

TEST_F(ControllerTest, HiddenAndWhisperFullTranscriptRecordWithoutAPreview) {
    Settings::setListeningDisplayMode(ListeningDisplayMode::fullTranscript);
    // False asks for an engine without live words, so full transcript mode shows the plain
    // listening overlay.
    makeReady(false);
    record(8000);
    EXPECT_EQ(overlay->current, QStringLiteral("listening"));
    controller->finishRecording();
    EXPECT_EQ(overlay->current, QStringLiteral("transcribing"));
    ASSERT_TRUE(waitForIdle());

    Settings::setListeningDisplayMode(ListeningDisplayMode::hidden);
    makeReady(true);
    dictate(8000);
    // This engine could give a live preview, but a hidden display has no use for one, so no
    // session is opened.
    EXPECT_TRUE(engine->previews.empty());
    ASSERT_TRUE(waitForIdle());
}

TEST_F(ControllerTest, LiveWordsShowWhileRecordingAndCarryIntoTheTranscribingOverlay) {
    Settings::setListeningDisplayMode(ListeningDisplayMode::fullTranscript);
    makeReady(true);
    // The first job's final transcription is held back through the second recording as well, so
    // both live sessions can be looked at before it ends.
    engine->hold();
    record(8000);
    ASSERT_EQ(engine->previews.size(), 1u);
    auto first = engine->previews[0];
    EXPECT_EQ(first->appended, 8000u);
    first->update(QStringLiteral("Hello"));
    EXPECT_EQ(overlay->current, QStringLiteral("listening: Hello"));
    // Tells the fake engine which session to check when a transcription begins. It notes whether
    // that session had stopped, and the list at the end has a single entry because the second
    // recording is cancelled and never transcribed.
    engine->previewToBeStopped = first;
    controller->finishRecording();
    EXPECT_TRUE(first->audioFinished);
    EXPECT_EQ(overlay->current, QStringLiteral("transcribing: Hello"));
    first->update(QStringLiteral("Hello world")); // after release: ignored
    EXPECT_EQ(overlay->current, QStringLiteral("transcribing: Hello"));

    record(8000);
    first->update(QStringLiteral("stale")); // the first session's word during the second recording
    EXPECT_EQ(overlay->current, QStringLiteral("listening"));
    engine->previews[1]->update(QStringLiteral("Second"));
    EXPECT_EQ(overlay->current, QStringLiteral("listening: Second"));
    controller->cancelRecording();
    // Cancelling also stops the session, but not within the call, so the test waits for it.
    ASSERT_TRUE(waitUntil([&] { return engine->previews[1]->isStopped(); }));

    engine->release();
    ASSERT_TRUE(waitForIdle());
    // The final transcription began only after the live session had stopped.
    EXPECT_EQ(engine->previewStoppedFirst, std::vector<bool>{true});
}

// A live session's pass over a large model takes seconds and gives up only at its end: a quit
// lets it go with the process instead of waiting for it.
TEST_F(ControllerTest, QuittingDoesNotWaitForTheLiveSessionsPass) {
    Settings::setListeningDisplayMode(ListeningDisplayMode::fullTranscript);
    makeReady(true);
    record(8000);
    ASSERT_EQ(engine->previews.size(), 1u);
    const std::shared_ptr<FakeLivePreview> preview = engine->previews[0];
    // From here the session's stop blocks until letStopGo(), standing in for a long pass.
    preview->holdStop();
    controller->prepareForTermination();
    // The controller must be destroyed while the stop is in progress. Without this wait it could
    // go before the stop had begun, and the test would prove nothing.
    ASSERT_TRUE(waitUntil([&] { return preview->hasBegunStopping(); }));
    controller.reset();
    EXPECT_FALSE(preview->isStopped()) << "the controller waited for the live session's pass";
    // Lets the held stop finish and waits for it, so nothing is left blocked when the test ends.
    preview->letStopGo();
    EXPECT_TRUE(waitUntil([&] { return preview->isStopped(); }));
}

TEST_F(ControllerTest, AShortTakeStillStopsItsLiveSession) {
    Settings::setListeningDisplayMode(ListeningDisplayMode::fullTranscript);
    makeReady(true);
    // The 100 samples are far below the 4800 that make a job, but the live session was opened when
    // the recording began. The path that drops a short take has to stop it too.
    dictate(100);
    ASSERT_EQ(engine->previews.size(), 1u);
    ASSERT_TRUE(waitUntil([&] { return engine->previews[0]->isStopped(); }));
    EXPECT_EQ(controller->state(), DictationState::idle);
}

} // namespace
} // namespace tavo::test

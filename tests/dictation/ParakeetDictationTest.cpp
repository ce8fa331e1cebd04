// Dictation with a Parakeet model: the tiny model fetched from a loopback hub and loaded by
// the real engine, live words from the real live session while recording, and the final
// transcription once that session has let go of its recogniser.
#include "ControllerFakes.h"
#include "core/Settings.h"
#include "core/TavoError.h"
#include "dictation/ParakeetEngineLoader.h"
#include "speech/GgmlParakeetEngine.h"
#include "support/LoopbackHttpServer.h"
#include "support/TestSupport.h"
#include "support/TinyParakeetModel.h"

#include <QCryptographicHash>

#include <gtest/gtest.h>

namespace tavo::test {
namespace {

using Response = LoopbackHttpServer::Response;
constexpr auto english = TranscriptionModelID::parakeetEnglish;

// The real models, whose live recognisers cannot get their working memory (a machine short
// of memory): the dictation's own recogniser, made at load, works.
class NoLiveRecognizers final : public ParakeetModels {
public:
    // Shares ownership of the real models, so they last as long as this wrapper hands out
    // recognisers made from them.
    explicit NoLiveRecognizers(std::shared_ptr<ParakeetModels> real) : real_(std::move(real)) {}
    // Throws for a live preview and passes other uses on to the real models, so a final
    // transcription still works. The text thrown here is repeated in
    // LiveWordsThatCannotStartAreLoggedOncePerModelWithTheReason, which looks for it word for word
    // in the log; change both together.
    std::unique_ptr<ParakeetRecognizer> makeRecognizer(RecognizerUse use) const override {
        if (use == RecognizerUse::livePreview)
            throw TavoError(QStringLiteral("The speech recogniser could not allocate its working memory."));
        return real_->makeRecognizer(use);
    }

private:
    std::shared_ptr<ParakeetModels> real_;
};

// A real engine in all but its loaded models: folders, downloads and presence checks go straight
// through, so a loader given this one fetches and checks the tiny model as usual. Only loadModels
// puts a wrapper around what comes back.
class ShortOfMemory final : public ParakeetEngine {
public:
    explicit ShortOfMemory(std::shared_ptr<ParakeetEngine> real) : real_(std::move(real)) {}
    QString defaultFolder(ParakeetModelVersion version) const override { return real_->defaultFolder(version); }
    QString download(ParakeetModelVersion version, const ProgressHandler& progress, std::stop_token stop) override {
        return real_->download(version, progress, std::move(stop));
    }
    bool modelsPresent(ParakeetModelVersion version, const QString& folder) const override {
        return real_->modelsPresent(version, folder);
    }
    // Each load makes a new wrapper around newly loaded models. The test that loads twice needs
    // this, since it expects the log lines again for the second load.
    std::shared_ptr<ParakeetModels> loadModels(ParakeetModelVersion version, const QString& folder) override {
        return std::make_shared<NoLiveRecognizers>(real_->loadModels(version, folder));
    }

private:
    std::shared_ptr<ParakeetEngine> real_;
};

class ParakeetDictationTest : public ::testing::Test {
protected:
    void SetUp() override {
        // Points the settings at a scratch file before a test writes any, so that setting the
        // model or the display mode does not touch the settings of whoever runs the tests.
        UserDefaults::useFile(makeScratchDir(QStringLiteral("defaults")) + QStringLiteral("/Tavo.conf"));
        ASSERT_TRUE(hub.listening());
        // Only this path is published. A test that asks for another path, such as /missing.bin,
        // gets a failed download.
        hub.serve(QStringLiteral("/parakeet.bin"), Response{200, model, true, {}, false});
    }
    // The tiny model published at `path` on the loopback hub.
    std::shared_ptr<ParakeetEngine> engine(const QString& path = QStringLiteral("/parakeet.bin")) const {
        // The expected size and SHA-256 are worked out from the same bytes the hub serves, so they
        // match the download even if the tiny model changes.
        const PublishedModelFile file{
            hub.url(path), makeScratchDir(QStringLiteral("models")) + QStringLiteral("/ggml-parakeet-test.bin"),
            model.size(), QString::fromLatin1(QCryptographicHash::hash(model, QCryptographicHash::Sha256).toHex())};
        // The lookup holds its own copy of the file's description and ignores the version it is
        // asked for: whichever model is named, the tiny one is fetched.
        return std::make_shared<GgmlParakeetEngine>([file](ParakeetModelVersion) { return file; });
    }

    struct Outcome {
        std::vector<ModelPreparationStatus> progress;
        std::shared_ptr<RecognitionEngine> engine;
        std::optional<QString> failure;
    };
    // Runs one preparation to its end and gathers what it reported. The callbacks write to the
    // local outcome by reference, so the wait has to come before the return. The task is held in a
    // local for as long as the wait lasts.
    Outcome prepare(ParakeetEngineLoader& loader) {
        Outcome outcome;
        RecognitionEngineLoader::Callbacks callbacks;
        callbacks.progress = [&](const ModelPreparationStatus& s) { outcome.progress.push_back(s); };
        callbacks.loaded = [&](std::shared_ptr<RecognitionEngine> e) { outcome.engine = std::move(e); };
        callbacks.failed = [&](const QString& message) { outcome.failure = message; };
        auto task = loader.prepare(english, queue, std::move(callbacks));
        // Either result ends the wait. Running out of time marks the test as failed but still
        // returns, with neither engine nor failure set, so callers assert on the one they need
        // before they use it.
        EXPECT_TRUE(waitUntil([&] { return outcome.engine || outcome.failure; }, std::chrono::seconds(30)));
        return outcome;
    }

    // Both served and hashed; being const, it cannot drift from the digest given to the engine.
    const QByteArray model = TinyParakeetModel{}.bytes();
    LoopbackHttpServer hub;
    SerialQueue queue{QStringLiteral("tavo.transcribe")};
};

TEST_F(ParakeetDictationTest, TheLoaderFetchesLoadsAndGivesAnEngineWithLiveWords) {
    ParakeetEngineLoader loader(engine());
    // Nothing has been fetched yet, so the preparation below has to go through the download.
    EXPECT_FALSE(loader.isInstalled(english));
    const Outcome outcome = prepare(loader);
    ASSERT_TRUE(outcome.engine) << outcome.failure.value_or(QString()).toStdString();
    EXPECT_TRUE(outcome.engine->isParakeet());
    ASSERT_FALSE(outcome.progress.empty());
    // Only the last status is compared, as the number of download reports before it is not fixed.
    EXPECT_EQ(outcome.progress.back(), ModelPreparationStatus::loading(english));
    // 16000 samples are one second of sound. The level is constant: the tiny model answers with
    // its one word without any real speech.
    EXPECT_EQ(outcome.engine->transcribe(std::vector<float>(16000, 0.05f)), QStringLiteral("tavo"));
    EXPECT_NE(outcome.engine->makeLivePreview(), nullptr);
}

TEST_F(ParakeetDictationTest, AModelThatCannotBeFetchedFailsWithTheDownloadsMessage) {
    // The size and digest still describe the real bytes; it is the request itself that fails.
    ParakeetEngineLoader loader(engine(QStringLiteral("/missing.bin")));
    const Outcome outcome = prepare(loader);
    EXPECT_FALSE(outcome.engine);
    ASSERT_TRUE(outcome.failure);
    EXPECT_FALSE(outcome.failure->isEmpty());
}

TEST_F(ParakeetDictationTest, ACancelledPreparationReportsNothingMore) {
    ParakeetEngineLoader loader(engine());
    // One counter for all three callbacks, so a report of any kind shows up in the final check.
    int reports = 0;
    RecognitionEngineLoader::Callbacks callbacks;
    callbacks.progress = [&](const ModelPreparationStatus&) { ++reports; };
    callbacks.loaded = [&](std::shared_ptr<RecognitionEngine>) { ++reports; };
    callbacks.failed = [&](const QString&) { ++reports; };
    auto task = loader.prepare(english, queue, std::move(callbacks));
    // Cancelled straight after the start, before the test waits for anything, so even a first
    // progress report would be one too many.
    task->cancel();
    // The condition is never true, so this spends the whole second, leaving a late callback time
    // to arrive before the count is read.
    waitUntil([] { return false; }, std::chrono::seconds(1));
    EXPECT_EQ(reports, 0);
}

TEST_F(ParakeetDictationTest, LiveWordsWhileRecordingThenTheFinalTextIsInserted) {
    // Both settings are in place before the controller is built. The test reads the live words off
    // the overlay, which is why the display mode is the full transcript.
    Settings::setTranscriptionModel(english);
    Settings::setListeningDisplayMode(ListeningDisplayMode::fullTranscript);
    CaptureState capture;
    DictationControllerParts parts;
    parts.recorder = std::make_unique<AudioRecorder>(std::make_unique<FakeCapture>(capture));
    parts.silencer = std::make_unique<FakeSilencer>();
    parts.sounds = std::make_unique<DictationSoundPlayer>(std::make_shared<FakeSoundPlayer>());
    auto overlayPart = std::make_unique<FakeOverlay>();
    // Taken before the part is moved into the controller, which then owns it. The pointer may be
    // used only while the controller lives; the same goes for the desktop below.
    FakeOverlay* overlay = overlayPart.get();
    parts.overlay = std::move(overlayPart);
    parts.engines = std::make_unique<ParakeetEngineLoader>(engine());
    auto desktopPart = std::make_unique<FakeDesktop>();
    FakeDesktop* desktop = desktopPart.get();
    parts.desktop = std::move(desktopPart);
    parts.records = std::make_unique<FakeRecords>();
    parts.clock = std::make_unique<FakeClock>();
    parts.microphoneAuthorized = [] { return true; };
    // Hands the samples on unchanged, so the engine hears exactly the blocks sent below.
    parts.prepareForFinalTranscription = [](std::vector<float> samples) { return samples; };
    DictationController controller(std::move(parts));
    controller.prepare();
    // The model is really fetched and loaded here; recording can start once the controller is
    // idle.
    ASSERT_TRUE(waitUntil([&] { return controller.state() == DictationState::idle; }, std::chrono::seconds(30)));

    controller.startRecording();
    ASSERT_EQ(controller.state(), DictationState::recording);
    // The state says recording at once, but the capture has its own start. The blocks below go
    // through its handlers, so they wait until it runs.
    ASSERT_TRUE(waitUntil([&] { return capture.running.load(); }));
    // Ten blocks of 1600 samples make 16000, the same length the other tests pass in one piece.
    const std::vector<float> block(1600, 0.05f);
    for (int i = 0; i < 10; ++i)
        capture.handlers.block(block); // one second: enough for a live pass
    // The key is let go only after a live word has shown; otherwise there would be no word for the
    // transcribing overlay to keep.
    ASSERT_TRUE(waitUntil([&] { return overlay->current == QStringLiteral("listening: tavo"); }));
    controller.finishRecording();
    // Checked without waiting: finishRecording itself must switch the overlay and carry the live
    // words over.
    EXPECT_EQ(overlay->current, QStringLiteral("transcribing: tavo"));
    ASSERT_TRUE(waitUntil([&] { return controller.state() == DictationState::idle; }, std::chrono::seconds(30)));
    // Exactly one insertion: the live words are shown but not typed in as well.
    ASSERT_EQ(desktop->inserted.size(), 1u);
    EXPECT_EQ(desktop->inserted[0].text, QStringLiteral("tavo"));
}

TEST_F(ParakeetDictationTest, AMeetingGetsALiveDraftOfItsOwn) {
    ParakeetEngineLoader loader(engine());
    const Outcome outcome = prepare(loader);
    ASSERT_TRUE(outcome.engine) << outcome.failure.value_or(QString()).toStdString();
    // Declared before the live transcription, whose handler refers to it, so that it is destroyed
    // after it.
    std::vector<QString> drafts;
    std::optional<MeetingLiveTranscription> live =
        outcome.engine->makeMeetingLiveTranscription([&](const QString& text) { drafts.push_back(text); });
    ASSERT_TRUE(live.has_value());
    live->feed->append(std::vector<float>(16000, 0.05f));
    live->feed->finish();
    EXPECT_TRUE(waitUntil([&] { return !drafts.empty(); }, std::chrono::seconds(30)));
    // The wait above ends at the first draft. Stopping the session before the comparison means the
    // list is checked whole: one draft, not the same one repeated.
    live->session->stop();
    EXPECT_EQ(drafts, std::vector<QString>{QStringLiteral("tavo")});
}

// Live words and a meeting's live draft that cannot start leave the recording going without
// them, and say why in the log once per loaded model, not at every recording.
TEST_F(ParakeetDictationTest, LiveWordsThatCannotStartAreLoggedOncePerModelWithTheReason) {
    // One loader serves both rounds, so what is logged again in the second round is due to the
    // newly loaded model and not to a new loader.
    ParakeetEngineLoader loader(std::make_shared<ShortOfMemory>(engine()));
    const QString reason = QStringLiteral(": The speech recogniser could not allocate its working memory.");
    const QString noLiveWords = QStringLiteral("[Parakeet] Live words are off for this recording") + reason;
    const QString noDraft = QStringLiteral("[Parakeet] The meeting is recorded without a live draft") + reason;
    for (int load = 0; load < 2; ++load) {
        SCOPED_TRACE(load == 0 ? "first load" : "the model loaded again");
        const Outcome outcome = prepare(loader);
        ASSERT_TRUE(outcome.engine) << outcome.failure.value_or(QString()).toStdString();
        // Started after the preparation and made anew for each load, so the counts below begin at
        // zero and leave out what loading itself wrote.
        StandardErrorCapture log;
        // Three attempts at each kind of live text, six refusals in all, must leave one line of
        // each kind.
        for (int recording = 0; recording < 3; ++recording) {
            EXPECT_EQ(outcome.engine->makeLivePreview(), nullptr);
            EXPECT_FALSE(outcome.engine->makeMeetingLiveTranscription([](const QString&) {}).has_value());
        }
        // The recording itself is still transcribed.
        EXPECT_EQ(outcome.engine->transcribe(std::vector<float>(16000, 0.05f)), QStringLiteral("tavo"));
        const QString text = log.text();
        EXPECT_EQ(text.count(noLiveWords), 1) << text.toStdString();
        EXPECT_EQ(text.count(noDraft), 1) << text.toStdString();
    }
}

} // namespace
} // namespace tavo::test

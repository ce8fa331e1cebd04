// Dictation with a Parakeet model: the tiny model fetched from a loopback hub and loaded by
// the real engine, live words from the real live session while recording, and the final
// transcription once that session has let go of its recogniser.
#include "ControllerFakes.h"
#include "core/Settings.h"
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

class ParakeetDictationTest : public ::testing::Test {
protected:
    void SetUp() override {
        UserDefaults::useFile(makeScratchDir(QStringLiteral("defaults")) + QStringLiteral("/Tavo.conf"));
        ASSERT_TRUE(hub.listening());
        hub.serve(QStringLiteral("/parakeet.bin"), Response{200, model, true, {}, false});
    }
    // The tiny model published at `path` on the loopback hub.
    std::shared_ptr<ParakeetEngine> engine(const QString& path = QStringLiteral("/parakeet.bin")) const {
        const PublishedModelFile file{
            hub.url(path), makeScratchDir(QStringLiteral("models")) + QStringLiteral("/ggml-parakeet-test.bin"),
            model.size(), QString::fromLatin1(QCryptographicHash::hash(model, QCryptographicHash::Sha256).toHex())};
        return std::make_shared<GgmlParakeetEngine>([file](ParakeetModelVersion) { return file; });
    }

    struct Outcome {
        std::vector<ModelPreparationStatus> progress;
        std::shared_ptr<RecognitionEngine> engine;
        std::optional<QString> failure;
    };
    Outcome prepare(ParakeetEngineLoader& loader) {
        Outcome outcome;
        RecognitionEngineLoader::Callbacks callbacks;
        callbacks.progress = [&](const ModelPreparationStatus& s) { outcome.progress.push_back(s); };
        callbacks.loaded = [&](std::shared_ptr<RecognitionEngine> e) { outcome.engine = std::move(e); };
        callbacks.failed = [&](const QString& message) { outcome.failure = message; };
        auto task = loader.prepare(english, queue, std::move(callbacks));
        EXPECT_TRUE(waitUntil([&] { return outcome.engine || outcome.failure; }, std::chrono::seconds(30)));
        return outcome;
    }

    const QByteArray model = TinyParakeetModel{}.bytes();
    LoopbackHttpServer hub;
    SerialQueue queue{QStringLiteral("tavo.transcribe")};
};

TEST_F(ParakeetDictationTest, TheLoaderFetchesLoadsAndGivesAnEngineWithLiveWords) {
    ParakeetEngineLoader loader(engine());
    EXPECT_FALSE(loader.isInstalled(english));
    const Outcome outcome = prepare(loader);
    ASSERT_TRUE(outcome.engine) << outcome.failure.value_or(QString()).toStdString();
    EXPECT_TRUE(outcome.engine->isParakeet());
    ASSERT_FALSE(outcome.progress.empty());
    EXPECT_EQ(outcome.progress.back(), ModelPreparationStatus::loading(english));
    EXPECT_EQ(outcome.engine->transcribe(std::vector<float>(16000, 0.05f)), QStringLiteral("tavo"));
    EXPECT_NE(outcome.engine->makeLivePreview(), nullptr);
}

TEST_F(ParakeetDictationTest, AModelThatCannotBeFetchedFailsWithTheDownloadsMessage) {
    ParakeetEngineLoader loader(engine(QStringLiteral("/missing.bin")));
    const Outcome outcome = prepare(loader);
    EXPECT_FALSE(outcome.engine);
    ASSERT_TRUE(outcome.failure);
    EXPECT_FALSE(outcome.failure->isEmpty());
}

TEST_F(ParakeetDictationTest, ACancelledPreparationReportsNothingMore) {
    ParakeetEngineLoader loader(engine());
    int reports = 0;
    RecognitionEngineLoader::Callbacks callbacks;
    callbacks.progress = [&](const ModelPreparationStatus&) { ++reports; };
    callbacks.loaded = [&](std::shared_ptr<RecognitionEngine>) { ++reports; };
    callbacks.failed = [&](const QString&) { ++reports; };
    auto task = loader.prepare(english, queue, std::move(callbacks));
    task->cancel();
    waitUntil([] { return false; }, std::chrono::seconds(1));
    EXPECT_EQ(reports, 0);
}

TEST_F(ParakeetDictationTest, LiveWordsWhileRecordingThenTheFinalTextIsInserted) {
    Settings::setTranscriptionModel(english);
    Settings::setListeningDisplayMode(ListeningDisplayMode::fullTranscript);
    CaptureState capture;
    DictationControllerParts parts;
    parts.recorder = std::make_unique<AudioRecorder>(std::make_unique<FakeCapture>(capture));
    parts.silencer = std::make_unique<FakeSilencer>();
    parts.sounds = std::make_unique<DictationSoundPlayer>(std::make_shared<FakeSoundPlayer>());
    auto overlayPart = std::make_unique<FakeOverlay>();
    FakeOverlay* overlay = overlayPart.get();
    parts.overlay = std::move(overlayPart);
    parts.engines = std::make_unique<ParakeetEngineLoader>(engine());
    auto desktopPart = std::make_unique<FakeDesktop>();
    FakeDesktop* desktop = desktopPart.get();
    parts.desktop = std::move(desktopPart);
    parts.records = std::make_unique<FakeRecords>();
    parts.clock = std::make_unique<FakeClock>();
    parts.microphoneAuthorized = [] { return true; };
    parts.prepareForFinalTranscription = [](std::vector<float> samples) { return samples; };
    DictationController controller(std::move(parts));
    controller.prepare();
    ASSERT_TRUE(waitUntil([&] { return controller.state() == DictationState::idle; }, std::chrono::seconds(30)));

    controller.startRecording();
    ASSERT_EQ(controller.state(), DictationState::recording);
    ASSERT_TRUE(waitUntil([&] { return capture.running.load(); }));
    const std::vector<float> block(1600, 0.05f);
    for (int i = 0; i < 10; ++i)
        capture.handlers.block(block); // one second: enough for a live pass
    ASSERT_TRUE(waitUntil([&] { return overlay->current == QStringLiteral("listening: tavo"); }));
    controller.finishRecording();
    EXPECT_EQ(overlay->current, QStringLiteral("transcribing: tavo"));
    ASSERT_TRUE(waitUntil([&] { return controller.state() == DictationState::idle; }, std::chrono::seconds(30)));
    ASSERT_EQ(desktop->inserted.size(), 1u);
    EXPECT_EQ(desktop->inserted[0].text, QStringLiteral("tavo"));
}

TEST_F(ParakeetDictationTest, AMeetingGetsALiveDraftOfItsOwn) {
    ParakeetEngineLoader loader(engine());
    const Outcome outcome = prepare(loader);
    ASSERT_TRUE(outcome.engine) << outcome.failure.value_or(QString()).toStdString();
    std::vector<QString> drafts;
    std::optional<MeetingLiveTranscription> live =
        outcome.engine->makeMeetingLiveTranscription([&](const QString& text) { drafts.push_back(text); });
    ASSERT_TRUE(live.has_value());
    live->feed->append(std::vector<float>(16000, 0.05f));
    live->feed->finish();
    EXPECT_TRUE(waitUntil([&] { return !drafts.empty(); }, std::chrono::seconds(30)));
    live->session->stop();
    EXPECT_EQ(drafts, std::vector<QString>{QStringLiteral("tavo")});
}

} // namespace
} // namespace tavo::test

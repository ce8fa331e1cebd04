// A sound server that stops answering (SIGSTOP) while the dictation key is pressed, with Tavo's
// own sound-server parts: the start sound through libcanberra, the recorder, the silencer and
// the question whether the server offers a microphone. The key is answered, the overlay says
// what is wrong, and once the server goes on the next dictation works.
#include "core/Settings.h"
#include "dictation/ControllerFakes.h"
#include "dictation/DictationSoundPlayer.h"
#include "dictation/SoundServerOffMainThread.h"
#include "platform/PrivateSoundServer.h"
#include "platform/SoundServer.h"
#include "platform/canberra/CanberraSoundPlayer.h"
#include "support/MediaFixtures.h"
#include "support/TestSupport.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <cmath>

using namespace std::chrono_literals;

namespace tavo {
namespace {

const QString serverNotAnswering = QStringLiteral("message: Mic error: The sound server is not answering.");

class StalledSoundServerTest : public ::testing::Test {
protected:
    void SetUp() override {
        if (!test::PrivateSoundServer::isInstalled()) GTEST_SKIP() << "pulseaudio is not installed";
        ASSERT_TRUE(server.start()) << server.error().toStdString();
        Settings::setSoundStyle(DictationSoundStyle::classic);
    }

    // The controller over the server's own parts, with a stand-in engine loaded.
    void makeController(DictationControllerParts parts) {
        parts.recorder = std::make_unique<AudioRecorder>(SoundServer::makeCapture());
        parts.sounds = std::make_unique<DictationSoundPlayer>(std::make_shared<CanberraSoundPlayer>());
        recorder = parts.recorder.get();
        overlay = static_cast<test::FakeOverlay*>(parts.overlay.get());
        clock = static_cast<test::FakeClock*>(parts.clock.get());
        auto* loader = static_cast<test::FakeLoader*>(parts.engines.get());
        controller = std::make_unique<DictationController>(std::move(parts));
        controller->prepare();
        loader->requests.back().callbacks.loaded(engine);
    }

    test::PrivateSoundServer server; // thaws the server when it goes, whatever the test did
    test::CaptureState capture;
    std::shared_ptr<test::FakeEngine> engine = std::make_shared<test::FakeEngine>();
    AudioRecorder* recorder = nullptr;
    test::FakeOverlay* overlay = nullptr;
    test::FakeClock* clock = nullptr;
    std::unique_ptr<DictationController> controller;
};

TEST_F(StalledSoundServerTest, TheKeyIsAnsweredAndTheNextDictationWorksOnceTheServerGoesOn) {
    ASSERT_TRUE(server.addQuietMicrophone());
    makeController(test::standInControllerParts(capture));

    server.freeze();
    controller->startRecording(AppContextSnapshot{});
    EXPECT_EQ(controller->state(), DictationState::recording);
    EXPECT_EQ(overlay->current, QStringLiteral("listening"));
    ASSERT_TRUE(test::waitUntil([&] { return overlay->current == serverNotAnswering; }, 30s))
        << overlay->current.toStdString();
    EXPECT_EQ(controller->state(), DictationState::idle);

    server.thaw();
    controller->startRecording(AppContextSnapshot{});
    ASSERT_TRUE(test::waitUntil([&] { return recorder->isRecording(); }, 20s)) << overlay->current.toStdString();
    // Half a second of the server's (silent) microphone, then the key is let go.
    std::atomic<std::size_t> heard = 0;
    recorder->setSamplesHandler([&](const std::vector<float>& block) { heard += block.size(); });
    ASSERT_TRUE(test::waitUntil([&] { return heard.load() >= 8000; }, 20s));
    controller->finishRecording();
    EXPECT_TRUE(test::waitUntil([&] { return engine->started() == 1; }, 20s)) << overlay->current.toStdString();
}

// The key held three seconds and let go while the server is stopped, before the recorder's
// deadline: the dictation says why it heard nothing. The server did not answer whether it has a
// microphone either; once it goes on, the next dictation records the user's speech.
TEST_F(StalledSoundServerTest, AKeyLetGoBeforeTheServerAnswersSaysWhyAndTheNextDictationHearsTheUser) {
    ASSERT_TRUE(server.addSpokenMicrophone());
    const QString speech = test::speakDictation();
    ASSERT_FALSE(speech.isEmpty());

    DictationControllerParts parts = test::standInControllerParts(capture);
    parts.silencer = std::make_unique<QueuedOutputSilencer>(SoundServer::makeOutputSilencer());
    const MicrophoneAvailability available(&SoundServer::microphoneAuthorizedIfAnswering);
    parts.microphoneAuthorized = available;
    makeController(std::move(parts));
    // The server's answer from before it stopped: it has a microphone.
    EXPECT_TRUE(available());
    available.settle();
    ASSERT_EQ(available.lastAnswer(), std::optional<bool>(true));

    server.freeze();
    controller->startRecording(AppContextSnapshot{});
    EXPECT_EQ(controller->state(), DictationState::recording);
    EXPECT_EQ(overlay->current, QStringLiteral("listening"));
    clock->advance(3s);
    ASSERT_TRUE(recorder->isStarting()) << "the stopped server answered";
    controller->finishRecording();
    EXPECT_EQ(controller->state(), DictationState::idle);
    EXPECT_EQ(overlay->current, serverNotAnswering);
    // The question asked at the key runs into the server's deadline while it is stopped.
    available.settle();

    server.thaw();
    clock->advance(DictationController::transientMessageDuration);
    EXPECT_EQ(overlay->current, QStringLiteral("hidden"));
    controller->startRecording(AppContextSnapshot{});
    ASSERT_EQ(controller->state(), DictationState::recording) << overlay->current.toStdString();
    ASSERT_TRUE(test::waitUntil([&] { return recorder->isRecording(); }, 20s)) << overlay->current.toStdString();
    std::atomic<float> loudest = 0;
    recorder->setSamplesHandler([&](const std::vector<float>& block) {
        for (const float sample : block)
            if (std::abs(sample) > loudest.load()) loudest = std::abs(sample);
    });
    const test::ProcessResult played =
        test::runProcess(QStringLiteral("paplay"), {QStringLiteral("--device=micsink"), speech}, {}, 30s);
    EXPECT_EQ(played.exitCode, 0) << played.err.toStdString();
    controller->finishRecording();
    ASSERT_TRUE(test::waitUntil([&] { return engine->started() == 1; }, 20s)) << overlay->current.toStdString();
    EXPECT_GT(loudest.load(), 0.05f) << "the recording did not hear the speech";
    // The speech lasts about three seconds.
    ASSERT_EQ(engine->lengths().size(), 1u);
    EXPECT_GE(engine->lengths().front(), std::size_t{2 * AudioCapture::sampleRate});
}

} // namespace
} // namespace tavo

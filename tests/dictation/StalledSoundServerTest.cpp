// A sound server that stops answering (SIGSTOP) while the dictation key is pressed, with Tavo's
// own sound-server parts: the start sound through libcanberra and the recorder. The key is
// answered, the overlay says what is wrong, and once the server goes on the next dictation works.
#include "core/Settings.h"
#include "dictation/ControllerFakes.h"
#include "dictation/DictationSoundPlayer.h"
#include "platform/PrivateSoundServer.h"
#include "platform/SoundServer.h"
#include "platform/canberra/CanberraSoundPlayer.h"
#include "support/TestSupport.h"

#include <gtest/gtest.h>

#include <atomic>

using namespace std::chrono_literals;

namespace tavo {
namespace {

TEST(StalledSoundServerTest, TheKeyIsAnsweredAndTheNextDictationWorksOnceTheServerGoesOn) {
    if (!test::PrivateSoundServer::isInstalled()) GTEST_SKIP() << "pulseaudio is not installed";
    test::PrivateSoundServer server;
    ASSERT_TRUE(server.start()) << server.error().toStdString();
    ASSERT_TRUE(server.pactl(
        {QStringLiteral("load-module"), QStringLiteral("module-null-source"), QStringLiteral("source_name=quiet")}));
    ASSERT_TRUE(server.pactl({QStringLiteral("set-default-source"), QStringLiteral("quiet")}));
    Settings::setSoundStyle(DictationSoundStyle::classic);

    test::CaptureState capture;
    DictationControllerParts parts = test::standInControllerParts(capture);
    parts.recorder = std::make_unique<AudioRecorder>(SoundServer::makeCapture());
    parts.sounds = std::make_unique<DictationSoundPlayer>(std::make_shared<CanberraSoundPlayer>());
    AudioRecorder* recorder = parts.recorder.get();
    auto* overlay = static_cast<test::FakeOverlay*>(parts.overlay.get());
    auto* loader = static_cast<test::FakeLoader*>(parts.engines.get());
    DictationController controller(std::move(parts));
    controller.prepare();
    const auto engine = std::make_shared<test::FakeEngine>();
    loader->requests.back().callbacks.loaded(engine);

    server.freeze();
    controller.startRecording(AppContextSnapshot{});
    EXPECT_EQ(controller.state(), DictationState::recording);
    EXPECT_EQ(overlay->current, QStringLiteral("listening"));
    ASSERT_TRUE(test::waitUntil(
        [&] { return overlay->current == QStringLiteral("message: Mic error: The sound server is not answering."); },
        30s))
        << overlay->current.toStdString();
    EXPECT_EQ(controller.state(), DictationState::idle);

    server.thaw();
    controller.startRecording(AppContextSnapshot{});
    ASSERT_TRUE(test::waitUntil([&] { return recorder->isRecording(); }, 20s)) << overlay->current.toStdString();
    // Half a second of the server's (silent) microphone, then the key is let go.
    std::atomic<std::size_t> heard = 0;
    recorder->setSamplesHandler([&](const std::vector<float>& block) { heard += block.size(); });
    ASSERT_TRUE(test::waitUntil([&] { return heard.load() >= 8000; }, 20s));
    controller.finishRecording();
    EXPECT_TRUE(test::waitUntil([&] { return engine->started() == 1; }, 20s)) << overlay->current.toStdString();
}

} // namespace
} // namespace tavo

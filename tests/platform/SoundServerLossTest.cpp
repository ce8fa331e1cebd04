// The sound server dies while Tavo records: the recording ends with an error, what was recorded
// is kept, and nothing hangs. The server killed here is the test's own, never the shared one.
#include "PrivateSoundServer.h"
#include "core/Settings.h"
#include "platform/AudioRecorder.h"
#include "support/TestSupport.h"

#include <gtest/gtest.h>

#include <atomic>

namespace tavo {
namespace {

class SoundServerLossTest : public ::testing::Test {
protected:
    void SetUp() override {
        UserDefaults::useFile(test::makeScratchDir(QStringLiteral("defaults")) + QStringLiteral("/Tavo.conf"));
        if (!test::PrivateSoundServer::isInstalled()) GTEST_SKIP() << "pulseaudio is not installed";
        ASSERT_TRUE(server.start()) << server.error().toStdString();
        ASSERT_TRUE(server.pactl({QStringLiteral("load-module"), QStringLiteral("module-null-source"),
                                  QStringLiteral("source_name=quiet"), QStringLiteral("description=Quiet")}));
        ASSERT_TRUE(server.pactl({QStringLiteral("set-default-source"), QStringLiteral("quiet")}));
        recorder.setSamplesHandler([this](const std::vector<float>& block) { received += block.size(); });
        recorder.setInterruptionHandler([this](const TavoError& error) { interruption = error.message(); });
    }

    // Records until `seconds` of audio arrived, then kills the server.
    void recordThenKillServer(double seconds) {
        recorder.start();
        ASSERT_TRUE(test::waitUntil([&] { return received >= seconds * AudioCapture::sampleRate; }));
        server.kill();
    }

    test::PrivateSoundServer server;
    AudioRecorder recorder;
    std::atomic<size_t> received = 0;
    std::optional<QString> interruption;
};

TEST_F(SoundServerLossTest, EndsTheRecordingWithAnErrorAndKeepsTheTake) {
    recordThenKillServer(0.3);
    ASSERT_TRUE(test::waitUntil([&] { return interruption.has_value(); }));
    EXPECT_EQ(*interruption, QStringLiteral("The recording stopped because the sound server went away."));
    EXPECT_FALSE(recorder.isRecording());
    const std::vector<float> take = recorder.stop();
    EXPECT_GE(take.size(), static_cast<size_t>(0.3 * AudioCapture::sampleRate));
    EXPECT_EQ(take.size(), received.load());
}

TEST_F(SoundServerLossTest, StoppingRightAfterTheServerDiedReturnsTheTake) {
    recordThenKillServer(0.2);
    const std::vector<float> take = recorder.stop();
    EXPECT_GE(take.size(), static_cast<size_t>(0.2 * AudioCapture::sampleRate));
    // The take is over: a late report of the loss does not reach the owner.
    test::waitUntil([] { return false; }, std::chrono::milliseconds(200));
    EXPECT_FALSE(interruption);
}

TEST_F(SoundServerLossTest, StartingAgainWithTheServerGoneFailsAtOnce) {
    recordThenKillServer(0.1);
    recorder.stop();
    try {
        recorder.start();
        FAIL() << "start() should fail";
    } catch (const TavoError& error) {
        EXPECT_EQ(error.message(), QStringLiteral("No audio input device available."));
    }
    EXPECT_FALSE(recorder.isRecording());
}

TEST_F(SoundServerLossTest, AServerThatStopsAnsweringNeverHangsTheRecorder) {
    recorder.start();
    ASSERT_TRUE(test::waitUntil([&] { return received > 0; }));
    server.freeze();
    EXPECT_FALSE(recorder.stop().empty());
    // Connecting to it now runs into the deadline instead of waiting forever.
    EXPECT_THROW(recorder.start(), TavoError);
    EXPECT_FALSE(recorder.isRecording());
}

} // namespace
} // namespace tavo

// The sound server dies or stops answering while Tavo records or starts to: the recording ends
// with an error that names the server, what was recorded is kept, and nothing hangs, least of
// all the main thread. The server killed or frozen here is the test's own, never the shared one.
#include "PrivateSoundServer.h"
#include "core/Settings.h"
#include "platform/AudioRecorder.h"
#include "platform/SoundServer.h"
#include "support/RecorderStart.h"
#include "support/TestSupport.h"

#include <QTimer>

#include <gtest/gtest.h>

#include <atomic>
#include <thread>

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
        ASSERT_EQ(test::startRecorder(recorder), std::nullopt);
        ASSERT_TRUE(test::waitUntil([&] { return received >= seconds * AudioCapture::sampleRate; }));
        server.kill();
    }

    test::PrivateSoundServer server;
    AudioRecorder recorder{SoundServer::makeCapture()};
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
    const auto failure = test::startRecorder(recorder);
    ASSERT_TRUE(failure) << "start() should fail";
    EXPECT_EQ(failure->message(), QStringLiteral("No audio input device available."));
    EXPECT_FALSE(recorder.isRecording());
}

TEST_F(SoundServerLossTest, AServerThatStopsAnsweringNeverHangsTheRecorder) {
    ASSERT_EQ(test::startRecorder(recorder), std::nullopt);
    ASSERT_TRUE(test::waitUntil([&] { return received > 0; }));
    server.freeze();
    EXPECT_FALSE(recorder.stop().empty());
    // Connecting to it now runs into the deadline instead of waiting forever.
    EXPECT_TRUE(test::startRecorder(recorder));
    EXPECT_FALSE(recorder.isRecording());
}

// Our record streams on the server (run while it answers).
int recordStreams(const test::PrivateSoundServer& server) {
    const auto outputs =
        server.pactl({QStringLiteral("list"), QStringLiteral("short"), QStringLiteral("source-outputs")});
    return outputs ? static_cast<int>(outputs->split(QLatin1Char('\n'), Qt::SkipEmptyParts).size()) : -1;
}

TEST_F(SoundServerLossTest, AStartOnAFrozenServerLeavesTheMainThreadFreeAndNamesTheServer) {
    server.freeze();
    std::optional<std::optional<TavoError>> answer;
    recorder.start([&](std::optional<TavoError> failure) { answer = std::move(failure); });
    // The start has returned without an answer, and the event loop turns while it waits.
    EXPECT_FALSE(answer);
    EXPECT_TRUE(recorder.isStarting());
    bool turned = false;
    QTimer::singleShot(0, [&] { turned = true; });
    ASSERT_TRUE(test::waitUntil([&] { return turned; }));
    EXPECT_FALSE(answer);

    ASSERT_TRUE(test::waitUntil([&] { return answer.has_value(); }, std::chrono::seconds(15)));
    ASSERT_TRUE(*answer);
    EXPECT_EQ((*answer)->message(), QStringLiteral("The sound server is not answering."));
    EXPECT_FALSE(recorder.isRecording());
    EXPECT_FALSE(recorder.isStarting());

    // Once it goes on, recording works again.
    server.thaw();
    ASSERT_EQ(test::startRecorder(recorder), std::nullopt);
    EXPECT_TRUE(recorder.isRecording());
    ASSERT_TRUE(test::waitUntil([&] { return received > 0; }));
    EXPECT_EQ(recordStreams(server), 1);
    recorder.stop();
    EXPECT_TRUE(test::waitUntil([&] { return recordStreams(server) == 0; }));
}

TEST_F(SoundServerLossTest, StoppingOrDroppingAStartOnAFrozenServerLeavesNothingBehind) {
    server.freeze();
    int answers = 0;
    recorder.start([&](std::optional<TavoError>) { ++answers; });
    auto dropped = std::make_unique<AudioRecorder>(SoundServer::makeCapture());
    dropped->setSamplesHandler([this](const std::vector<float>& block) { received += block.size(); });
    dropped->start([&](std::optional<TavoError>) { ++answers; });
    test::waitUntil([] { return false; }, std::chrono::milliseconds(100)); // both are waiting now

    EXPECT_TRUE(recorder.stop().empty());
    EXPECT_FALSE(recorder.isStarting());
    dropped.reset();
    // The stopped start is not carried on behind the owner's back once the server answers.
    server.thaw();
    ASSERT_EQ(server.pactl({QStringLiteral("info")}).has_value(), true);
    test::waitUntil([] { return false; }, std::chrono::milliseconds(300));
    EXPECT_EQ(answers, 0);
    EXPECT_EQ(received.load(), 0u);
    EXPECT_EQ(recordStreams(server), 0);

    // And the recorder starts at once for the next take.
    ASSERT_EQ(test::startRecorder(recorder), std::nullopt);
    ASSERT_TRUE(test::waitUntil([&] { return received > 0; }));
}

// What lets a stopped start give up: the capture's wait for a frozen server ends when called
// off, not when the server's deadline passes.
TEST_F(SoundServerLossTest, ACalledOffOpenGivesUpWithoutTheServer) {
    server.freeze();
    std::unique_ptr<AudioCapture> capture = SoundServer::makeCapture();
    std::stop_source cancel;
    std::atomic<bool> opening = false;
    std::optional<QString> failure;
    std::thread opener([&] {
        opening = true;
        try {
            capture->open(std::nullopt, cancel.get_token());
        } catch (const TavoError& error) {
            failure = error.message();
        }
    });
    while (!opening)
        std::this_thread::yield();
    test::waitUntil([] { return false; }, std::chrono::milliseconds(100)); // well into the wait
    cancel.request_stop();
    opener.join();
    capture->stop();
    ASSERT_TRUE(failure);
    EXPECT_EQ(*failure, QStringLiteral("The recording was called off before it started."));
}

} // namespace
} // namespace tavo

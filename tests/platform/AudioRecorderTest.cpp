// The recorder's bookkeeping around a capture stream, driven by a fake stream that the test
// feeds by hand.
#include "platform/AudioRecorder.h"
#include "core/MainThread.h"
#include "core/Settings.h"
#include "support/TestSupport.h"

#include <gtest/gtest.h>

#include <atomic>
#include <thread>

namespace tavo {
namespace {

struct FakeCaptureState {
    std::optional<QString> openedSource;
    bool opened = false;
    bool running = false;
    int stops = 0;
    std::optional<TavoError> openFailure;
    std::optional<TavoError> beginFailure;
    AudioCapture::Handlers handlers;
};

class FakeCapture final : public AudioCapture {
public:
    explicit FakeCapture(FakeCaptureState& state) : state_(state) {}
    void open(const std::optional<QString>& source) override {
        state_.openedSource = source;
        if (state_.openFailure) throw *state_.openFailure;
        state_.opened = true;
    }
    void begin(Handlers handlers) override {
        if (state_.beginFailure) throw *state_.beginFailure;
        state_.handlers = std::move(handlers);
        state_.running = true;
    }
    void stop() override {
        ++state_.stops;
        state_.running = false;
        state_.handlers = {};
    }

private:
    FakeCaptureState& state_;
};

class AudioRecorderTest : public ::testing::Test {
protected:
    void SetUp() override {
        UserDefaults::useFile(test::makeScratchDir(QStringLiteral("defaults")) + QStringLiteral("/Tavo.conf"));
    }
    void feed(std::initializer_list<float> block) {
        const std::vector<float> samples(block);
        state.handlers.block(samples);
    }

    FakeCaptureState state;
    AudioRecorder recorder{std::make_unique<FakeCapture>(state)};
};

TEST_F(AudioRecorderTest, KeepsEveryBlockOfTheTakeAndStopReturnsItTwice) {
    recorder.start();
    EXPECT_TRUE(recorder.isRecording());
    feed({0.1f, 0.2f});
    feed({0.3f});
    const std::vector<float> take{0.1f, 0.2f, 0.3f};
    EXPECT_EQ(recorder.stop(), take);
    EXPECT_FALSE(recorder.isRecording());
    EXPECT_FALSE(state.running);
    EXPECT_EQ(recorder.stop(), take);

    recorder.start();
    EXPECT_TRUE(recorder.stop().empty());
}

TEST_F(AudioRecorderTest, HandlerSeesEachBlockAndStaysAcrossTakesUntilRemoved) {
    std::vector<std::vector<float>> seen;
    recorder.setSamplesHandler([&](const std::vector<float>& block) { seen.push_back(block); });
    recorder.start();
    feed({0.5f});
    recorder.stop();
    recorder.start();
    feed({0.25f, 0.75f});
    EXPECT_EQ(seen, (std::vector<std::vector<float>>{{0.5f}, {0.25f, 0.75f}}));

    recorder.setSamplesHandler(nullptr);
    feed({1.0f});
    EXPECT_EQ(seen.size(), 2u);
    EXPECT_EQ(recorder.stop(), (std::vector<float>{0.25f, 0.75f, 1.0f}));
}

TEST_F(AudioRecorderTest, ARecorderThatKeepsNoTakeOnlyFeedsItsHandler) {
    std::size_t seen = 0;
    recorder.setSamplesHandler([&](const std::vector<float>& block) { seen += block.size(); });
    recorder.setKeepsTake(false);
    recorder.start();
    for (int i = 0; i < 100; ++i)
        feed({0.1f, 0.2f, 0.3f});
    EXPECT_EQ(seen, 300u);
    EXPECT_TRUE(recorder.stop().empty());
}

TEST_F(AudioRecorderTest, RecordsTheChosenMicrophoneOrTheDefaultInput) {
    recorder.start();
    recorder.stop();
    EXPECT_EQ(state.openedSource, std::nullopt);

    Settings::setMicrophoneDeviceUID(QStringLiteral("alsa_input.usb-desk"));
    recorder.start();
    recorder.stop();
    EXPECT_EQ(state.openedSource, QStringLiteral("alsa_input.usb-desk"));
}

TEST_F(AudioRecorderTest, FailedStartsKeepOrEmptyThePreviousTake) {
    recorder.start();
    feed({0.4f});
    recorder.stop();

    // The microphone check fails before the take begins: the last take is still there.
    state.openFailure = TavoError(QStringLiteral("The selected microphone is no longer available."));
    try {
        recorder.start();
        FAIL() << "start() should fail";
    } catch (const TavoError& error) {
        EXPECT_EQ(error.message(), QStringLiteral("The selected microphone is no longer available."));
    }
    EXPECT_FALSE(recorder.isRecording());
    EXPECT_EQ(recorder.stop(), std::vector<float>{0.4f});

    // The stream fails to start: the new, empty take has begun.
    state.openFailure.reset();
    state.beginFailure = TavoError(QStringLiteral("Access denied"));
    EXPECT_THROW(recorder.start(), TavoError);
    EXPECT_FALSE(recorder.isRecording());
    EXPECT_FALSE(state.running);
    EXPECT_TRUE(recorder.stop().empty());
}

TEST_F(AudioRecorderTest, InterruptionEndsTheRecordingOnTheMainThreadAndKeepsTheTake) {
    std::optional<QString> reported;
    bool onMainThread = false;
    recorder.setInterruptionHandler([&](const TavoError& error) {
        reported = error.message();
        onMainThread = isMainThread();
    });
    recorder.start();
    feed({0.1f, 0.2f});
    const int stopsBefore = state.stops;
    state.handlers.interrupted(TavoError(QStringLiteral("gone")));
    EXPECT_FALSE(reported); // delivered later, through the main thread's event loop
    ASSERT_TRUE(test::waitUntil([&] { return reported.has_value(); }));
    EXPECT_EQ(*reported, QStringLiteral("gone"));
    EXPECT_TRUE(onMainThread);
    EXPECT_FALSE(recorder.isRecording());
    EXPECT_GT(state.stops, stopsBefore);
    EXPECT_EQ(recorder.stop(), (std::vector<float>{0.1f, 0.2f}));
}

TEST_F(AudioRecorderTest, InterruptionOfAnEarlierTakeIsIgnored) {
    int interruptions = 0;
    recorder.setInterruptionHandler([&](const TavoError&) { ++interruptions; });
    recorder.start();
    auto earlier = state.handlers.interrupted;
    earlier(TavoError(QStringLiteral("late"))); // queued, then overtaken by a stop and a new take
    recorder.stop();
    recorder.start();
    test::waitUntil([] { return false; }, std::chrono::milliseconds(50));
    EXPECT_EQ(interruptions, 0);
    EXPECT_TRUE(recorder.isRecording());
}

TEST_F(AudioRecorderTest, BlocksFromAnotherThreadAreAllKept) {
    std::atomic<int> handled = 0;
    recorder.setSamplesHandler([&](const std::vector<float>& block) { handled += static_cast<int>(block.size()); });
    recorder.start();
    std::thread audio([this] {
        for (int i = 0; i < 1000; ++i)
            feed({1.0f, 2.0f, 3.0f});
    });
    for (int i = 0; i < 100; ++i)
        recorder.setSamplesHandler([&](const std::vector<float>& b) { handled += static_cast<int>(b.size()); });
    audio.join();
    EXPECT_EQ(recorder.stop().size(), 3000u);
    EXPECT_EQ(handled.load(), 3000);
}

} // namespace
} // namespace tavo

// The recorder's bookkeeping around a capture stream, driven by a fake stream that the test
// feeds by hand.
#include "platform/AudioRecorder.h"
#include "core/MainThread.h"
#include "core/Settings.h"
#include "support/TestSupport.h"

#include <gtest/gtest.h>

#include <QTimer>

#include <atomic>
#include <condition_variable>
#include <mutex>
#include <thread>

namespace tavo {
namespace {

// Touched on the recorder's queue; the test reads it once the recorder has answered.
struct FakeCaptureState {
    std::optional<QString> openedSource;
    bool opened = false;
    std::atomic<bool> running = false;
    std::atomic<int> stops = 0;
    std::optional<TavoError> openFailure;
    std::optional<TavoError> beginFailure;
    // The stream ends while begin() still runs: before the start can be answered.
    std::optional<TavoError> endDuringBegin;
    AudioCapture::Handlers handlers;

    // While held, open() waits, as for a server that does not answer, until released or
    // cancelled; a cancelled open fails.
    std::mutex gateLock;
    std::condition_variable gateChanged;
    bool held = false;
    std::atomic<bool> waiting = false;
};

class FakeCapture final : public AudioCapture {
public:
    explicit FakeCapture(FakeCaptureState& state) : state_(state) {}
    void open(const std::optional<QString>& source, std::stop_token cancel) override {
        {
            std::stop_callback wake(cancel, [this] {
                std::lock_guard guard(state_.gateLock);
                state_.gateChanged.notify_all();
            });
            std::unique_lock lock(state_.gateLock);
            state_.waiting = state_.held;
            state_.gateChanged.wait(lock, [&] { return !state_.held || cancel.stop_requested(); });
            state_.waiting = false;
            if (cancel.stop_requested()) throw TavoError(QStringLiteral("called off"));
        }
        state_.openedSource = source;
        if (state_.openFailure) throw *state_.openFailure;
        state_.opened = true;
    }
    void begin(Handlers handlers) override {
        if (state_.beginFailure) throw *state_.beginFailure;
        state_.handlers = std::move(handlers);
        state_.running = true;
        if (state_.endDuringBegin) state_.handlers.interrupted(*state_.endDuringBegin);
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
    // Starts a take and waits for the recorder's answer: nothing when blocks are arriving.
    std::optional<TavoError> start() {
        std::optional<std::optional<TavoError>> answer;
        recorder.start([&](std::optional<TavoError> failure) { answer = std::move(failure); });
        EXPECT_TRUE(test::waitUntil([&] { return answer.has_value(); }));
        return answer.value_or(TavoError(QStringLiteral("no answer")));
    }
    void hold() {
        std::lock_guard guard(state.gateLock);
        state.held = true;
    }
    void release() {
        {
            std::lock_guard guard(state.gateLock);
            state.held = false;
        }
        state.gateChanged.notify_all();
    }

    FakeCaptureState state;
    AudioRecorder recorder{std::make_unique<FakeCapture>(state)};
};

TEST_F(AudioRecorderTest, KeepsEveryBlockOfTheTakeAndStopReturnsItTwice) {
    ASSERT_EQ(start(), std::nullopt);
    EXPECT_TRUE(recorder.isRecording());
    feed({0.1f, 0.2f});
    feed({0.3f});
    const std::vector<float> take{0.1f, 0.2f, 0.3f};
    EXPECT_EQ(recorder.stop(), take);
    EXPECT_FALSE(recorder.isRecording());
    EXPECT_TRUE(test::waitUntil([&] { return !state.running; }));
    EXPECT_EQ(recorder.stop(), take);

    ASSERT_EQ(start(), std::nullopt);
    EXPECT_TRUE(recorder.stop().empty());

    // An hour-long meeting's take is handed over whole; the recorder keeps nothing of it.
    ASSERT_EQ(start(), std::nullopt);
    feed({0.1f, 0.2f});
    feed({0.3f});
    EXPECT_EQ(recorder.stopAndHandOver(), take);
    EXPECT_TRUE(recorder.stop().empty());
}

TEST_F(AudioRecorderTest, HandlerSeesEachBlockAndStaysAcrossTakesUntilRemoved) {
    std::vector<std::vector<float>> seen;
    recorder.setSamplesHandler([&](const std::vector<float>& block) { seen.push_back(block); });
    ASSERT_EQ(start(), std::nullopt);
    feed({0.5f});
    recorder.stop();
    ASSERT_EQ(start(), std::nullopt);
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
    ASSERT_EQ(start(), std::nullopt);
    for (int i = 0; i < 100; ++i)
        feed({0.1f, 0.2f, 0.3f});
    EXPECT_EQ(seen, 300u);
    EXPECT_TRUE(recorder.stop().empty());
}

TEST_F(AudioRecorderTest, RecordsTheChosenMicrophoneOrTheDefaultInput) {
    ASSERT_EQ(start(), std::nullopt);
    recorder.stop();
    EXPECT_EQ(state.openedSource, std::nullopt);

    Settings::setMicrophoneDeviceUID(QStringLiteral("alsa_input.usb-desk"));
    ASSERT_EQ(start(), std::nullopt);
    recorder.stop();
    EXPECT_EQ(state.openedSource, QStringLiteral("alsa_input.usb-desk"));
}

TEST_F(AudioRecorderTest, FailedStartsKeepOrEmptyThePreviousTake) {
    ASSERT_EQ(start(), std::nullopt);
    feed({0.4f});
    recorder.stop();

    // The microphone check fails before the take begins: the last take is still there.
    state.openFailure = TavoError(QStringLiteral("The selected microphone is no longer available."));
    const auto failure = start();
    ASSERT_TRUE(failure);
    EXPECT_EQ(failure->message(), QStringLiteral("The selected microphone is no longer available."));
    EXPECT_FALSE(recorder.isRecording());
    EXPECT_EQ(recorder.stop(), std::vector<float>{0.4f});

    // The stream fails to start: the new, empty take has begun.
    state.openFailure.reset();
    state.beginFailure = TavoError(QStringLiteral("Access denied"));
    EXPECT_TRUE(start());
    EXPECT_FALSE(recorder.isRecording());
    EXPECT_FALSE(state.running);
    EXPECT_TRUE(recorder.stop().empty());
}

// Reaching the server happens off the main thread: the start returns while the capture still
// waits, the event loop keeps turning, and a stop calls the wait off.
TEST_F(AudioRecorderTest, StartReturnsAtOnceAndAnswersLaterOnTheMainThread) {
    hold();
    std::optional<std::optional<TavoError>> answer;
    bool answeredOnMainThread = false;
    recorder.start([&](std::optional<TavoError> failure) {
        answer = std::move(failure);
        answeredOnMainThread = isMainThread();
    });
    EXPECT_TRUE(recorder.isStarting());
    EXPECT_FALSE(recorder.isRecording());
    ASSERT_TRUE(test::waitUntil([&] { return state.waiting.load(); }));
    bool timerFired = false;
    QTimer::singleShot(0, [&] { timerFired = true; });
    ASSERT_TRUE(test::waitUntil([&] { return timerFired; }));
    EXPECT_FALSE(answer);

    release();
    ASSERT_TRUE(test::waitUntil([&] { return answer.has_value(); }));
    EXPECT_EQ(*answer, std::nullopt);
    EXPECT_TRUE(answeredOnMainThread);
    EXPECT_TRUE(recorder.isRecording());
}

TEST_F(AudioRecorderTest, StopDuringAPendingStartCallsItOffAndNothingAnswersAfterwards) {
    ASSERT_EQ(start(), std::nullopt);
    feed({0.9f});
    recorder.stop();

    int answers = 0;
    int handled = 0;
    recorder.setSamplesHandler([&](const std::vector<float>&) { ++handled; });
    hold();
    recorder.start([&](std::optional<TavoError>) { ++answers; });
    ASSERT_TRUE(test::waitUntil([&] { return state.waiting.load(); }));
    // The new take had not begun: its take is empty, not the one before.
    EXPECT_TRUE(recorder.stop().empty());
    EXPECT_FALSE(recorder.isStarting());
    // The waiting open gives up at once although the gate stays shut.
    ASSERT_TRUE(test::waitUntil([&] { return !state.waiting; }));
    test::waitUntil([] { return false; }, std::chrono::milliseconds(50));
    EXPECT_EQ(answers, 0);
    EXPECT_FALSE(state.running);
    EXPECT_EQ(handled, 0);

    // The next start is not held up by the one called off.
    release();
    ASSERT_EQ(start(), std::nullopt);
    EXPECT_TRUE(recorder.isRecording());
}

TEST_F(AudioRecorderTest, StopAfterTheStreamBeganButBeforeTheAnswerKeepsNothingLate) {
    int answers = 0;
    int handled = 0;
    recorder.setSamplesHandler([&](const std::vector<float>&) { ++handled; });
    recorder.start([&](std::optional<TavoError>) { ++answers; });
    // The stream runs, its answer still on the way to the main thread: no events are handled
    // while waiting for it.
    for (int spins = 0; !state.running && spins < 10'000; ++spins)
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    ASSERT_TRUE(state.running);
    auto block = state.handlers.block;
    EXPECT_TRUE(recorder.stop().empty());
    const std::vector<float> late{0.5f};
    block(late);
    test::waitUntil([] { return false; }, std::chrono::milliseconds(50));
    EXPECT_EQ(answers, 0);
    EXPECT_EQ(handled, 0);
    EXPECT_TRUE(recorder.stop().empty());
}

TEST_F(AudioRecorderTest, DestroyingARecorderWhoseStartWaitsCallsTheWaitOff) {
    FakeCaptureState waiting;
    {
        std::lock_guard guard(waiting.gateLock);
        waiting.held = true;
    }
    int answers = 0;
    {
        AudioRecorder doomed(std::make_unique<FakeCapture>(waiting));
        doomed.start([&](std::optional<TavoError>) { ++answers; });
        ASSERT_TRUE(test::waitUntil([&] { return waiting.waiting.load(); }));
    } // would wait for the gate forever if the start were not called off
    test::waitUntil([] { return false; }, std::chrono::milliseconds(50));
    EXPECT_EQ(answers, 0);
    EXPECT_FALSE(waiting.running);
}

TEST_F(AudioRecorderTest, InterruptionEndsTheRecordingOnTheMainThreadAndKeepsTheTake) {
    std::optional<QString> reported;
    bool onMainThread = false;
    recorder.setInterruptionHandler([&](const TavoError& error) {
        reported = error.message();
        onMainThread = isMainThread();
    });
    ASSERT_EQ(start(), std::nullopt);
    feed({0.1f, 0.2f});
    const int stopsBefore = state.stops;
    state.handlers.interrupted(TavoError(QStringLiteral("gone")));
    EXPECT_FALSE(reported); // delivered later, through the main thread's event loop
    ASSERT_TRUE(test::waitUntil([&] { return reported.has_value(); }));
    EXPECT_EQ(*reported, QStringLiteral("gone"));
    EXPECT_TRUE(onMainThread);
    EXPECT_FALSE(recorder.isRecording());
    EXPECT_TRUE(test::waitUntil([&] { return state.stops > stopsBefore; }));
    EXPECT_EQ(recorder.stop(), (std::vector<float>{0.1f, 0.2f}));
}

TEST_F(AudioRecorderTest, InterruptionBeforeTheStartWasAnsweredFollowsTheAnswer) {
    std::vector<QString> events;
    recorder.setInterruptionHandler([&](const TavoError& error) { events.push_back(error.message()); });
    state.endDuringBegin = TavoError(QStringLiteral("gone"));
    recorder.start([&](std::optional<TavoError> failure) {
        events.push_back(failure ? failure->message() : QStringLiteral("started"));
    });
    ASSERT_TRUE(test::waitUntil([&] { return events.size() == 2; }));
    EXPECT_EQ(events, (std::vector<QString>{QStringLiteral("started"), QStringLiteral("gone")}));
    EXPECT_FALSE(recorder.isRecording());
}

TEST_F(AudioRecorderTest, InterruptionOfAnEarlierTakeIsIgnored) {
    int interruptions = 0;
    recorder.setInterruptionHandler([&](const TavoError&) { ++interruptions; });
    ASSERT_EQ(start(), std::nullopt);
    auto earlier = state.handlers.interrupted;
    earlier(TavoError(QStringLiteral("late"))); // queued, then overtaken by a stop and a new take
    recorder.stop();
    ASSERT_EQ(start(), std::nullopt);
    test::waitUntil([] { return false; }, std::chrono::milliseconds(50));
    EXPECT_EQ(interruptions, 0);
    EXPECT_TRUE(recorder.isRecording());
}

TEST_F(AudioRecorderTest, BlocksFromAnotherThreadAreAllKept) {
    std::atomic<int> handled = 0;
    recorder.setSamplesHandler([&](const std::vector<float>& block) { handled += static_cast<int>(block.size()); });
    ASSERT_EQ(start(), std::nullopt);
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

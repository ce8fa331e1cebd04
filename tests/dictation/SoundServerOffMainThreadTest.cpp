// Questions to the sound server at a dictation's start run off the GUI thread: a server that
// does not answer (stopped, overloaded) must not freeze the window or the key.
#include "dictation/SoundServerOffMainThread.h"

#include <gtest/gtest.h>

#include <atomic>
#include <condition_variable>
#include <mutex>
#include <optional>
#include <vector>

using namespace tavo;

namespace {

// Holds whoever calls wait() until open() — a server that does not answer, then does.
class Gate {
public:
    void wait() {
        std::unique_lock lock(mutex_);
        opened_.wait(lock, [&] { return open_; });
    }
    void open() {
        {
            std::lock_guard lock(mutex_);
            open_ = true;
        }
        opened_.notify_all();
    }

private:
    std::mutex mutex_;
    std::condition_variable opened_;
    bool open_ = false;
};

TEST(MicrophoneAvailabilityTest, AStartGoesOnWhileTheServerIsAskedAndTheAnswerServesTheNext) {
    Gate server;
    std::atomic<int> questions = 0;
    const MicrophoneAvailability available([&] {
        ++questions;
        server.wait();
        return false;
    });
    // The server does not answer: the first start is not held up, and nor is the second,
    // which does not pile another question on the one waiting.
    EXPECT_TRUE(available());
    EXPECT_TRUE(available());
    EXPECT_FALSE(available.lastAnswer().has_value());
    server.open();
    available.settle();
    EXPECT_EQ(questions.load(), 1);
    EXPECT_EQ(available.lastAnswer(), std::optional<bool>(false));
    EXPECT_FALSE(available()) << "a server that offers no microphone is believed at the next start";
}

// The server said it had no microphone, then was stopped (SIGSTOP) and left a question
// unanswered: that says nothing of its microphones, and the server may be back by the next
// start. That start goes ahead, and the recorder tells the user if the server is still away.
TEST(MicrophoneAvailabilityTest, AQuestionTheServerLeftUnansweredForgetsTheAnswerBefore) {
    std::optional<bool> serverSays = false;
    const MicrophoneAvailability available([&] { return serverSays; });
    EXPECT_TRUE(available());
    available.settle();
    EXPECT_EQ(available.lastAnswer(), std::optional<bool>(false));

    serverSays = std::nullopt;
    EXPECT_FALSE(available()) << "the answer the server gave last still counts";
    available.settle();
    EXPECT_EQ(available.lastAnswer(), std::nullopt);
    EXPECT_TRUE(available()) << "a start after an unanswered question goes ahead";
    available.settle();
}

struct RecordingSilencer final : SystemOutputSilencer {
    explicit RecordingSilencer(std::vector<const char*>& calls, Gate& server) : calls_(calls), server_(server) {}
    bool silence() override {
        server_.wait();
        calls_.push_back("silence");
        return true;
    }
    void restore() override { calls_.push_back("restore"); }

private:
    std::vector<const char*>& calls_;
    Gate& server_;
};

TEST(QueuedOutputSilencerTest, SilencingWaitsForTheServerOffTheCallerAndKeepsTheOrder) {
    std::vector<const char*> calls;
    Gate server;
    {
        QueuedOutputSilencer silencer(std::make_unique<RecordingSilencer>(calls, server));
        EXPECT_TRUE(silencer.silence()); // returns while the server has not answered
        silencer.restore();
        EXPECT_TRUE(calls.empty());
        server.open();
        silencer.settle();
        EXPECT_EQ(calls, (std::vector<const char*>{"silence", "restore"}));

        // A silence still queued when the silencer goes away is restored all the same.
        calls.clear();
        silencer.silence();
    }
    ASSERT_FALSE(calls.empty());
    EXPECT_STREQ(calls.front(), "silence");
    EXPECT_STREQ(calls.back(), "restore");
}

} // namespace

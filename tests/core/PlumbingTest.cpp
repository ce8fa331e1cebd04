/*
 * Checks the means of moving work between threads: a serial queue that runs tasks in order on a
 * thread of its own, postToMain() for bringing results back, and the notification center for
 * telling observers. The queue tests hand in tasks and call sync(), which returns once these have
 * run, before they look at the results.
 */
#include "core/MainThread.h"
#include "core/NotificationCenter.h"
#include "core/SerialQueue.h"
#include "support/TestSupport.h"

#include <gtest/gtest.h>

#include <atomic>
#include <memory>
#include <thread>
#include <vector>

using namespace tavo;

namespace {

TEST(SerialQueueTest, RunsTasksOneAtATimeInOrderOffTheMainThread) {
    SerialQueue queue(QStringLiteral("tavo.test"));
    // No lock guards this vector: the tasks run one after another, and the main thread reads it
    // after sync().
    std::vector<int> order;
    std::atomic<int> concurrent{0};
    std::atomic<bool> overlapped{false};
    std::atomic<bool> onMain{false};
    for (int i = 0; i < 50; ++i) {
        queue.async([&, i] {
            if (++concurrent > 1) overlapped = true;
            if (isMainThread()) onMain = true;
            order.push_back(i);
            // The pause keeps each task inside its counted section long enough for an overlapping
            // one to be noticed.
            std::this_thread::sleep_for(std::chrono::microseconds(200));
            --concurrent;
        });
    }
    queue.sync();
    ASSERT_EQ(order.size(), 50u);
    for (int i = 0; i < 50; ++i)
        EXPECT_EQ(order[static_cast<std::size_t>(i)], i);
    EXPECT_FALSE(overlapped);
    EXPECT_FALSE(onMain);
}

TEST(SerialQueueTest, ThrowingTaskDoesNotStopTheQueue) {
    SerialQueue queue(QStringLiteral("tavo.test-throw"));
    std::atomic<bool> ran{false};
    // The exception must end with its own task; the next one still runs and sync() still returns.
    queue.async([] { throw std::runtime_error("boom"); });
    queue.async([&] { ran = true; });
    queue.sync();
    EXPECT_TRUE(ran);
}

TEST(SerialQueueTest, ResultsPostBackToTheMainThreadAndSkipDeadTargets) {
    SerialQueue queue(QStringLiteral("tavo.transcribe"));
    auto target = std::make_unique<QObject>();
    auto gone = std::make_unique<QObject>();
    bool deliveredOnMain = false;
    bool deliveredToGone = false;
    QObject* targetPtr = target.get();
    QObject* gonePtr = gone.get();
    queue.async([&] {
        postToMain(targetPtr, [&] { deliveredOnMain = isMainThread(); });
        postToMain(gonePtr, [&] { deliveredToGone = true; });
    });
    queue.sync();
    // The order matters: sync() makes sure both posts were made while both objects lived, and the
    // object is then destroyed before the main thread handles its events.
    gone.reset();
    EXPECT_TRUE(test::waitUntil([&] { return deliveredOnMain; }));
    // Handles whatever is still waiting, so a wrong delivery would show before the check.
    QCoreApplication::processEvents();
    EXPECT_FALSE(deliveredToGone);
}

TEST(NotificationCenterTest, DeliversByNameUntilTheObserverIsGone) {
    auto& center = NotificationCenter::shared();
    auto observer = std::make_unique<QObject>();
    QObject sender;
    int history = 0;
    QObject* seenObject = nullptr;
    center.observe(Notification::historyDidChange, observer.get(), [&](QObject* object) {
        ++history;
        seenObject = object;
    });
    center.post(Notification::historyDidChange, &sender);
    // A notice of another name must not reach the observer, so the count stays at 1.
    center.post(Notification::footprintsDidChange);
    EXPECT_EQ(history, 1);
    EXPECT_EQ(seenObject, &sender);
    // Destroying the observer is all it takes to end the observation.
    observer.reset();
    center.post(Notification::historyDidChange);
    EXPECT_EQ(history, 1);
}

} // namespace

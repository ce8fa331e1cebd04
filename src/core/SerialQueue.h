#pragma once

#include <QString>

#include <condition_variable>
#include <deque>
#include <functional>
#include <mutex>
#include <thread>

namespace tavo {

// A named serial queue: tasks run one at a time, in order, on one worker thread.
// Results go back to the main thread with postToMain (MainThread.h).
class SerialQueue {
public:
    enum class Priority { userInitiated, utility, background };

    explicit SerialQueue(QString label, Priority priority = Priority::userInitiated);
    // Tasks not yet started are dropped; the running one is awaited.
    ~SerialQueue();
    SerialQueue(const SerialQueue&) = delete;
    SerialQueue& operator=(const SerialQueue&) = delete;

    void async(std::function<void()> task);
    // Blocks until every task queued so far has run.
    void sync();
    const QString& label() const { return label_; }

private:
    void run();

    QString label_;
    Priority priority_;
    std::mutex mutex_;
    std::condition_variable wake_;
    std::condition_variable idle_;
    std::deque<std::function<void()>> tasks_;
    bool running_ = false;
    bool stopping_ = false;
    std::thread worker_;
};

} // namespace tavo

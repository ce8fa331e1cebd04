#pragma once

#include <QString>

#include <condition_variable>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <thread>

namespace tavo {

// A named serial queue: tasks run one at a time, in order, on one worker thread that the queue
// owns. Results go back to the main thread with postToMain (MainThread.h).
class SerialQueue {
public:
    enum class Priority { userInitiated, utility, background };

    explicit SerialQueue(QString label, Priority priority = Priority::userInitiated);
    // Tasks not yet started are dropped; the running one is awaited, unless the queue was let go
    // of (letRunningTaskFinishAlone).
    ~SerialQueue();
    SerialQueue(const SerialQueue&) = delete;
    SerialQueue& operator=(const SerialQueue&) = delete;

    void async(std::function<void()> task);
    // Blocks until every task queued so far has run.
    void sync();
    const QString& label() const { return label_; }

    // For the end of the process only, when the running task cannot be interrupted (an engine's
    // step) and the process ending is what stops it: tasks not yet started are dropped, later
    // ones refused, and the destructor no longer waits for the running task, which finishes on
    // its own worker, or ends with the process. That task must own (or hold weakly) everything
    // it touches; the application ends without destructors of static objects (ProcessEnd.h), so
    // nothing else it uses is torn down under it.
    void letRunningTaskFinishAlone();

private:
    // Shared with the worker, which may outlive the queue once it was let go of.
    struct State {
        std::mutex mutex;
        std::condition_variable wake;
        std::condition_variable idle;
        std::deque<std::function<void()>> tasks;
        bool running = false;
        bool stopping = false;
    };
    static void run(const std::shared_ptr<State>& state, const QString& label, Priority priority);

    QString label_;
    std::shared_ptr<State> state_;
    std::thread worker_;
};

} // namespace tavo

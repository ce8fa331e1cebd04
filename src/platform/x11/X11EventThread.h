#pragma once

#include "platform/x11/X11Display.h"

#include <atomic>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <thread>

union _XEvent;

namespace tavo {

// A thread that owns one X connection: it hands each event that arrives to a handler and runs
// the tasks other threads give it, so the connection is only ever used from this thread.
class X11EventThread {
public:
    using EventHandler = std::function<void(_XDisplay*, _XEvent&)>;

    X11EventThread(std::unique_ptr<X11Display> display, EventHandler handler);
    // Stops the thread; no handler runs afterwards.
    ~X11EventThread();
    X11EventThread(const X11EventThread&) = delete;
    X11EventThread& operator=(const X11EventThread&) = delete;

    // Runs `task` on the thread with the connection and waits until it has run. False, with
    // nothing run, once the thread has ended (the X server went away).
    bool call(const std::function<void(_XDisplay*)>& task);

private:
    void run();
    void wake();
    void runPendingTasks(bool run);

    std::unique_ptr<X11Display> display_;
    EventHandler handler_;
    int wakeFd_ = -1;
    std::mutex mutex_;
    std::deque<std::function<void(bool)>> tasks_;
    bool finished_ = false;
    std::atomic<bool> stopping_ = false;
    std::thread thread_;
};

} // namespace tavo

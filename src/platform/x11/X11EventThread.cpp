/*
 * Runs an event loop on one X connection, woken either by the connection's socket or by an
 * eventfd. call queues a task, wakes the loop and blocks on a future until the task has run or
 * been turned down.
 */
#include "platform/x11/X11EventThread.h"

#include <X11/Xlib.h>

#include <future>
#include <poll.h>
#include <sys/eventfd.h>
#include <unistd.h>

namespace tavo {

X11EventThread::X11EventThread(std::unique_ptr<X11Display> display, EventHandler handler)
    : display_(std::move(display)), handler_(std::move(handler)), wakeFd_(::eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK)) {
    thread_ = std::thread([this] { run(); });
}

X11EventThread::~X11EventThread() {
    // Set before the wake, so that the woken loop sees it.
    stopping_ = true;
    wake();
    if (thread_.joinable()) thread_.join();
    if (wakeFd_ >= 0) ::close(wakeFd_);
}

bool X11EventThread::call(const std::function<void(_XDisplay*)>& task) {
    // Queued from this thread, the task would wait for itself forever.
    if (std::this_thread::get_id() == thread_.get_id()) {
        task(display_->get());
        return true;
    }
    std::promise<bool> done;
    auto finished = done.get_future();
    {
        std::lock_guard lock(mutex_);
        // Checked under the lock that guards the queue, so no task can slip in after the final
        // runPendingTasks(false).
        if (finished_) return false;
        tasks_.push_back([&](bool run) {
            if (run) task(display_->get());
            done.set_value(run);
        });
    }
    wake();
    return finished.get();
}

void X11EventThread::wake() {
    const std::uint64_t one = 1;
    [[maybe_unused]] const auto written = ::write(wakeFd_, &one, sizeof one);
}

void X11EventThread::runPendingTasks(bool run) {
    std::deque<std::function<void(bool)>> tasks;
    {
        std::lock_guard lock(mutex_);
        // Taken out under the lock but run without it, so other threads can queue meanwhile.
        tasks.swap(tasks_);
        if (!run) finished_ = true;
    }
    for (auto& task : tasks)
        task(run);
}

void X11EventThread::run() {
    Display* display = display_->get();
    pollfd fds[2] = {{ConnectionNumber(display), POLLIN, 0}, {wakeFd_, POLLIN, 0}};
    while (!stopping_) {
        runPendingTasks(true);
        // Xlib may already have read events into its own queue, for instance during a task; poll
        // would not report those, so the queue is emptied before sleeping.
        while (!stopping_ && XPending(display) > 0) {
            XEvent event;
            XNextEvent(display, &event);
            handler_(display, event);
        }
        XFlush(display);
        if (stopping_) break;
        if (::poll(fds, 2, -1) < 0) continue;
        if (fds[1].revents & POLLIN) {
            std::uint64_t count = 0;
            [[maybe_unused]] const auto read = ::read(wakeFd_, &count, sizeof count);
        }
        if (fds[0].revents & (POLLHUP | POLLERR)) break; // the X server went away
    }
    // Whoever still waits for a task must not wait forever.
    runPendingTasks(false);
}

} // namespace tavo

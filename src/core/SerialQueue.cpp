/*
 * Runs queued tasks one at a time on a worker thread; queue and worker share the lock, the task
 * list and two conditions through State. async() appends a task and signals `wake`; run() takes
 * the oldest, calls it without the lock and signals `idle` once the list is empty, which is what
 * sync() waits for. Both ways of stopping clear the list, but the destructor joins the worker
 * while letRunningTaskFinishAlone() detaches it.
 */
#include "core/SerialQueue.h"

#include <pthread.h>
#include <sys/resource.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <cstdio>
#include <exception>

namespace tavo {

// The worker captures copies of the state pointer and label, never `this`, so it can outlive the
// queue.
SerialQueue::SerialQueue(QString label, Priority priority)
    : label_(std::move(label)), state_(std::make_shared<State>()),
      worker_([state = state_, label = label_, priority] { run(state, label, priority); }) {}

// Must not run inside one of the queue's own tasks: a thread cannot join itself.
SerialQueue::~SerialQueue() {
    {
        std::lock_guard lock(state_->mutex);
        state_->stopping = true;
        state_->tasks.clear();
    }
    state_->wake.notify_all();
    if (worker_.joinable()) worker_.join();
}

void SerialQueue::letRunningTaskFinishAlone() {
    {
        std::lock_guard lock(state_->mutex);
        state_->stopping = true;
        state_->tasks.clear();
    }
    state_->wake.notify_all();
    // Wakes callers blocked in sync(), which return on `stopping` even if a task is still running.
    state_->idle.notify_all();
    // The worker holds the state it needs; the process's end is its owner now.
    if (worker_.joinable()) worker_.detach();
}

void SerialQueue::async(std::function<void()> task) {
    {
        std::lock_guard lock(state_->mutex);
        if (state_->stopping) return;
        state_->tasks.push_back(std::move(task));
    }
    state_->wake.notify_one();
}

void SerialQueue::sync() {
    std::unique_lock lock(state_->mutex);
    // Tasks added during the wait are waited for too. Called from a task of this queue it would
    // never return, since `running` stays true until that task ends.
    state_->idle.wait(lock, [this] { return (state_->tasks.empty() && !state_->running) || state_->stopping; });
}

void SerialQueue::run(const std::shared_ptr<State>& state, const QString& label, Priority priority) {
    // Thread names are limited to 15 bytes.
    pthread_setname_np(pthread_self(), label.left(15).toUtf8().constData());
    const int nice = priority == Priority::userInitiated ? 0 : (priority == Priority::utility ? 5 : 10);
    // On Linux a thread id here changes the niceness of that thread alone, not of the process. A
    // higher value yields more.
    if (nice != 0) setpriority(PRIO_PROCESS, static_cast<id_t>(syscall(SYS_gettid)), nice);

    std::unique_lock lock(state->mutex);
    for (;;) {
        state->wake.wait(lock, [&] { return state->stopping || !state->tasks.empty(); });
        if (state->stopping) break;
        auto task = std::move(state->tasks.front());
        state->tasks.pop_front();
        state->running = true;
        // Unlocked during the task, so the task itself and other threads can call async()
        // meanwhile.
        lock.unlock();
        // An exception leaving a thread's function would end the whole process; caught here, it
        // costs only this task.
        try {
            task();
        } catch (const std::exception& error) {
            std::fprintf(stderr, "%s: task failed: %s\n", label.toUtf8().constData(), error.what());
        } catch (...) {
            std::fprintf(stderr, "%s: task failed\n", label.toUtf8().constData());
        }
        // The task's captures go here, on the worker, not when the queue goes.
        task = nullptr;
        lock.lock();
        state->running = false;
        if (state->tasks.empty()) state->idle.notify_all();
    }
    state->running = false;
    state->idle.notify_all();
}

} // namespace tavo

#pragma once

#include "core/MainThread.h"

#include <QObject>

#include <mutex>
#include <utility>

namespace tavo {

// The way back to a main-thread object for work that may outlive it (a task a queue let finish
// alone at the end of the process): post() hands `work` to `context`'s thread until close(), which
// the owner calls on the main thread before `context` goes. Shared between the owner and its tasks.
class MainThreadReceiver {
public:
    explicit MainThreadReceiver(QObject* context) : context_(context) {}
    template <typename F> void post(F&& work) {
        std::lock_guard lock(mutex_);
        if (context_) postToMain(context_, std::forward<F>(work));
    }
    void close() {
        std::lock_guard lock(mutex_);
        context_ = nullptr;
    }

private:
    std::mutex mutex_;
    QObject* context_;
};

} // namespace tavo

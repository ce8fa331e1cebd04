#pragma once

#include <pulse/context.h>
#include <pulse/operation.h>
#include <pulse/thread-mainloop.h>

#include <atomic>
#include <chrono>
#include <functional>

namespace tavo::pulse {

// One connection to the sound server with its own event thread. Calls into libpulse from any
// other thread are made with the Lock held; callbacks run on the event thread with it held.
// Every wait ends when its condition holds, when the server is lost, or after `timeout`, so a
// server that stops answering never hangs the caller.
class PulseConnection {
public:
    static constexpr std::chrono::milliseconds timeout{5000};

    PulseConnection();
    ~PulseConnection();

    PulseConnection(const PulseConnection&) = delete;
    PulseConnection& operator=(const PulseConnection&) = delete;

    // How far a connection attempt got: a server that is absent or refuses fails at once; one that
    // accepts the socket but never replies (stopped, hung) runs into the deadline.
    enum class Reach { ready, refused, notAnswering, cancelled };

    // Connects and waits until the server answers; false when it does not (no server, refused,
    // no answer in time, cancelled).
    bool connect() { return reach() == Reach::ready; }
    // As connect(), telling why not.
    Reach reach();
    // From any thread except the event thread, also while another thread waits: every wait, the
    // one under way and all later ones, ends at once with false. A waiter that is called off
    // this way need not sit out the deadline of a server that has stopped answering.
    void cancel() noexcept;
    bool isCancelled() const noexcept { return cancelled_; }

    pa_context* context() const { return context_; }
    pa_threaded_mainloop* mainloop() const { return mainloop_; }

    class Lock {
    public:
        explicit Lock(const PulseConnection& connection) : mainloop_(connection.mainloop_) {
            if (mainloop_) pa_threaded_mainloop_lock(mainloop_);
        }
        ~Lock() {
            if (mainloop_) pa_threaded_mainloop_unlock(mainloop_);
        }
        Lock(const Lock&) = delete;
        Lock& operator=(const Lock&) = delete;

    private:
        pa_threaded_mainloop* mainloop_;
    };

    // With the Lock held and the connection made: true when the server connection still stands.
    bool isReady() const;
    // With the Lock held: waits until `done` holds; false when the server was lost, the time ran
    // out or the wait was cancelled.
    bool waitUntil(const std::function<bool()>& done);
    // With the Lock held: waits for `operation` to finish and releases it; false when it did not
    // finish (or was null: then the request could not even be sent).
    bool await(pa_operation* operation);
    // Wakes a waiter; for callbacks on the event thread.
    void signal() noexcept;

private:
    pa_threaded_mainloop* mainloop_ = nullptr;
    pa_context* context_ = nullptr;
    bool started_ = false;
    std::atomic<bool> cancelled_ = false;
};

} // namespace tavo::pulse

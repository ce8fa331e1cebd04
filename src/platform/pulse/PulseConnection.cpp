/*
 * Runs a libpulse context on its own event thread and turns its asynchronous replies into blocking
 * waits. The constructor only allocates; reach() starts the thread, connects the context and waits
 * for an outcome, and await() waits in the same way for a single request. Both rest on
 * waitUntil(), which sleeps until a state, reply or timer callback calls signal() and then tests
 * its condition again. Destruction stops the thread first and only then takes the context apart.
 */
#include "platform/pulse/PulseConnection.h"

#include <pulse/proplist.h>
#include <pulse/rtclock.h>

namespace tavo::pulse {
namespace {

bool finished(pa_context_state_t state) { return state == PA_CONTEXT_FAILED || state == PA_CONTEXT_TERMINATED; }

} // namespace

PulseConnection::PulseConnection() {
    mainloop_ = pa_threaded_mainloop_new();
    if (!mainloop_) return;
    pa_proplist* properties = pa_proplist_new();
    pa_proplist_sets(properties, PA_PROP_APPLICATION_NAME, "Tavo");
    pa_proplist_sets(properties, PA_PROP_APPLICATION_ID, "tavo");
    pa_proplist_sets(properties, PA_PROP_APPLICATION_ICON_NAME, "tavo");
    context_ = pa_context_new_with_proplist(pa_threaded_mainloop_get_api(mainloop_), "Tavo", properties);
    pa_proplist_free(properties);
    if (!context_) return;
    pa_context_set_state_callback(
        context_, [](pa_context*, void* self) { static_cast<PulseConnection*>(self)->signal(); }, this);
}

PulseConnection::~PulseConnection() {
    // Stopping joins the event thread, so the context can be taken apart below without the lock.
    // The caller must not hold the lock here, or the join could wait forever.
    if (mainloop_ && started_) pa_threaded_mainloop_stop(mainloop_);
    if (context_) {
        pa_context_set_state_callback(context_, nullptr, nullptr);
        pa_context_disconnect(context_);
        pa_context_unref(context_);
    }
    if (mainloop_) pa_threaded_mainloop_free(mainloop_);
}

PulseConnection::Reach PulseConnection::reach() {
    if (!mainloop_ || !context_) return Reach::refused;
    if (!started_) {
        if (pa_threaded_mainloop_start(mainloop_) < 0) return Reach::refused;
        started_ = true;
    }
    Lock lock(*this);
    // Only a fresh context is connected. A later call on a failed one goes straight to the result
    // and reports refused instead of trying again.
    if (pa_context_get_state(context_) == PA_CONTEXT_UNCONNECTED &&
        pa_context_connect(context_, nullptr, PA_CONTEXT_NOFLAGS, nullptr) < 0)
        return Reach::refused;
    waitUntil([this] {
        const pa_context_state_t state = pa_context_get_state(context_);
        return state == PA_CONTEXT_READY || finished(state);
    });
    if (isReady()) return Reach::ready;
    if (finished(pa_context_get_state(context_))) return Reach::refused;
    // Still between the socket and the server's first reply.
    return cancelled_ ? Reach::cancelled : Reach::notAnswering;
}

void PulseConnection::cancel() noexcept {
    Lock lock(*this);
    // Set under the lock, so a waiter either sees the flag before it sleeps or is already asleep
    // and gets the signal.
    cancelled_ = true;
    signal();
}

bool PulseConnection::isReady() const { return context_ && pa_context_get_state(context_) == PA_CONTEXT_READY; }

bool PulseConnection::waitUntil(const std::function<bool()>& done) {
    // With no event thread nothing could ever signal, so the condition is tested just once.
    if (!started_) return done();
    struct Deadline {
        PulseConnection* connection;
        bool passed = false;
    } deadline{this};
    const auto micros = std::chrono::duration_cast<std::chrono::microseconds>(timeout).count();
    pa_time_event* timer = pa_context_rttime_new(
        context_, pa_rtclock_now() + static_cast<pa_usec_t>(micros),
        [](pa_mainloop_api*, pa_time_event*, const struct timeval*, void* data) {
            auto* d = static_cast<Deadline*>(data);
            d->passed = true;
            d->connection->signal();
        },
        &deadline);
    bool result = true;
    // The condition is tested before the reasons to give up: if it holds by the wake-up that also
    // brings the deadline, the result is still true.
    while (!done()) {
        const pa_context_state_t state = pa_context_get_state(context_);
        if (deadline.passed || !timer || finished(state) || cancelled_) {
            result = false;
            break;
        }
        // Releases the lock while asleep and takes it again on waking. Any signal wakes it,
        // whatever it was for, hence the loop.
        pa_threaded_mainloop_wait(mainloop_);
    }
    // Freed while the lock is still held, so the timer cannot fire into the deadline once this
    // frame is gone.
    if (timer) pa_threaded_mainloop_get_api(mainloop_)->time_free(timer);
    return result;
}

bool PulseConnection::await(pa_operation* operation) {
    if (!operation) return false;
    pa_operation_set_state_callback(
        operation, [](pa_operation*, void* self) { static_cast<PulseConnection*>(self)->signal(); }, this);
    const bool done = waitUntil([operation] { return pa_operation_get_state(operation) != PA_OPERATION_RUNNING; });
    // After a cancel the reply callback no longer runs, so it cannot write into a caller's frame
    // that has ended. The server may still carry out the request.
    if (!done) pa_operation_cancel(operation);
    pa_operation_set_state_callback(operation, nullptr, nullptr);
    // An operation also stops running when it is cancelled, for example by a lost connection, so
    // only the done state counts.
    const bool completed = done && pa_operation_get_state(operation) == PA_OPERATION_DONE;
    pa_operation_unref(operation);
    return completed;
}

void PulseConnection::signal() noexcept {
    if (mainloop_) pa_threaded_mainloop_signal(mainloop_, 0);
}

} // namespace tavo::pulse

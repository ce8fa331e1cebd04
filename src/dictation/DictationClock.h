#pragma once

#include <QDateTime>
#include <QObject>

#include <chrono>
#include <functional>
#include <memory>

namespace tavo {

// The time of day and the main thread's timers, for the controller's fall-backs and stamps.
class DictationClock {
public:
    virtual ~DictationClock() = default;

    virtual QDateTime now() = 0;
    // Runs `work` on the main thread after `delay`, unless `context` is gone by then.
    virtual void after(std::chrono::milliseconds delay, QObject* context, std::function<void()> work) = 0;

    // The wall clock and the event loop's timers.
    static std::unique_ptr<DictationClock> system();
};

} // namespace tavo

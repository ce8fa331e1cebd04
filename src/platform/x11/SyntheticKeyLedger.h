#pragma once

#include <chrono>
#include <deque>
#include <mutex>

namespace tavo {

// The keystrokes Tavo synthesised and has not yet seen come back. The key monitor sees every
// key of the desktop, its own pastes included; without this, the Ctrl of each paste would
// look like the user pressing Ctrl, and a Ctrl shortcut would fire on every dictation.
// Shared by the synthesiser (which notes each key before sending it) and the monitor (which
// drops the matching event once). Thread-safe.
class SyntheticKeyLedger {
public:
    using Clock = std::chrono::steady_clock;

    // Notes a key event about to be synthesised.
    void expect(unsigned keycode, bool press);
    // True when a synthesised-device event is one of ours; it is then crossed off.
    bool consume(unsigned keycode, bool press);

    // An event that has not come back by then never will (the monitor was not running).
    static constexpr std::chrono::seconds lifetime{2};

private:
    struct Entry {
        unsigned keycode;
        bool press;
        Clock::time_point expires;
    };

    std::mutex mutex_;
    std::deque<Entry> entries_;
};

} // namespace tavo

/*
 * Keeps a list of expected key events with a deadline each; consume first drops the expired ones,
 * then matches.
 */
#include "platform/x11/SyntheticKeyLedger.h"

#include <algorithm>

namespace tavo {

void SyntheticKeyLedger::expect(unsigned keycode, bool press) {
    std::lock_guard lock(mutex_);
    entries_.push_back({keycode, press, Clock::now() + lifetime});
}

bool SyntheticKeyLedger::consume(unsigned keycode, bool press) {
    std::lock_guard lock(mutex_);
    const auto now = Clock::now();
    std::erase_if(entries_, [now](const Entry& entry) { return entry.expires < now; });
    const auto match = std::find_if(entries_.begin(), entries_.end(), [&](const Entry& entry) {
        return entry.keycode == keycode && entry.press == press;
    });
    // One entry covers one event: after two expected presses of a key, a third consume returns
    // false.
    if (match == entries_.end()) return false;
    entries_.erase(match);
    return true;
}

} // namespace tavo

#pragma once

namespace tavo {

// The private session: a temporary switch that makes every dictation private while it is on.
// Never stored: each launch starts with it off. Main thread only.
class PrivateSessionController {
public:
    static PrivateSessionController& shared();

    bool isActive() const { return active_; }
    void setActive(bool active) { active_ = active; }

private:
    bool active_ = false;
};

} // namespace tavo

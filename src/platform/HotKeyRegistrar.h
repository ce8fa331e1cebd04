#pragma once

#include <QString>

#include <functional>

namespace tavo {

struct HotKeyRegistration {
    bool registered = false;
    QString message; // why not, in words for the user, when the registration failed
};

// The fixed hands-free hot key Ctrl+Alt+D, for the whole desktop.
class HotKeyRegistrar {
public:
    virtual ~HotKeyRegistrar() = default;

    // `pressed` runs on the main thread, once per press (auto-repeat is not a press).
    // Registering again replaces the earlier handler.
    virtual HotKeyRegistration registerHandsFreeHotKey(std::function<void()> pressed) = 0;
};

} // namespace tavo

#pragma once

#include "platform/HotKeyRegistrar.h"
#include "platform/x11/X11EventThread.h"

#include <QObject>

#include <memory>
#include <mutex>

namespace tavo {

// Ctrl+Alt+D grabbed on the root window (with every Caps Lock / Num Lock combination, which
// the X server counts as different keys), on a connection and thread of its own.
class X11HotKeyRegistrar : public HotKeyRegistrar {
public:
    X11HotKeyRegistrar();
    ~X11HotKeyRegistrar() override;

    HotKeyRegistration registerHandsFreeHotKey(std::function<void()> pressed) override;

private:
    void handleEvent(_XDisplay* display, _XEvent& event);

    QObject receiver_; // main-thread context for the hand-back
    std::mutex mutex_;
    std::function<void()> pressed_;
    unsigned keycode_ = 0;
    bool keyDown_ = false; // only touched on the event thread
    std::unique_ptr<X11EventThread> thread_;
};

} // namespace tavo

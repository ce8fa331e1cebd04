#pragma once

#include <memory>

struct _XDisplay;

namespace tavo {

// One private connection to the X server (from DISPLAY). Each connection is used by one
// thread at a time; its owner makes sure of that.
class X11Display {
public:
    // Nothing when there is no X server to connect to (no DISPLAY, a Wayland-only session).
    static std::unique_ptr<X11Display> open();
    // Takes over an open connection.
    explicit X11Display(_XDisplay* display) : display_(display) {}
    ~X11Display();
    X11Display(const X11Display&) = delete;
    X11Display& operator=(const X11Display&) = delete;

    _XDisplay* get() const { return display_; }
    unsigned long rootWindow() const;

private:
    _XDisplay* display_;
};

// Collects the errors that requests on one of our connections cause while it exists, instead
// of Xlib's default of ending the process. Errors on our connections outside a trap are
// dropped: a window that vanished between two requests is normal on a desktop.
class X11ErrorTrap {
public:
    explicit X11ErrorTrap(_XDisplay* display);
    ~X11ErrorTrap();
    X11ErrorTrap(const X11ErrorTrap&) = delete;
    X11ErrorTrap& operator=(const X11ErrorTrap&) = delete;

    // Waits until the server has handled every request sent so far; the first error code
    // (e.g. BadAccess) seen since the trap was set, or 0.
    int sync();

private:
    _XDisplay* display_;
};

} // namespace tavo

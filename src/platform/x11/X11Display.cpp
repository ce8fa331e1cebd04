#include "platform/x11/X11Display.h"

#include <X11/Xlib.h>

#include <mutex>
#include <unordered_map>
#include <unordered_set>

namespace tavo {
namespace {

// Xlib has one error handler per process, so the bookkeeping for it is process-wide too.
struct ErrorRegistry {
    std::mutex mutex;
    std::unordered_set<Display*> ours;
    std::unordered_map<Display*, int> trapped; // first error code per trapped connection
    XErrorHandler previous = nullptr;
};

ErrorRegistry& registry() {
    static ErrorRegistry instance;
    return instance;
}

int handleError(Display* display, XErrorEvent* event) {
    XErrorHandler forward = nullptr;
    {
        std::lock_guard lock(registry().mutex);
        if (auto it = registry().trapped.find(display); it != registry().trapped.end()) {
            if (it->second == 0) it->second = event->error_code;
            return 0;
        }
        if (registry().ours.contains(display)) return 0;
        forward = registry().previous;
    }
    // Another part of the program (the toolkit) owns that connection: let its handler decide.
    return forward ? forward(display, event) : 0;
}

// Another library may have put its own handler in place since; take ours back, chaining to it.
void installHandler() {
    const XErrorHandler before = XSetErrorHandler(&handleError);
    if (before != &handleError) {
        std::lock_guard lock(registry().mutex);
        registry().previous = before;
    }
}

} // namespace

std::unique_ptr<X11Display> X11Display::open() {
    Display* display = XOpenDisplay(nullptr);
    if (!display) return nullptr;
    {
        std::lock_guard lock(registry().mutex);
        registry().ours.insert(display);
    }
    installHandler();
    return std::make_unique<X11Display>(display);
}

X11Display::~X11Display() {
    XCloseDisplay(display_);
    std::lock_guard lock(registry().mutex);
    registry().ours.erase(display_);
    registry().trapped.erase(display_);
}

unsigned long X11Display::rootWindow() const { return DefaultRootWindow(display_); }

X11ErrorTrap::X11ErrorTrap(_XDisplay* display) : display_(display) {
    XSync(display_, False); // errors of earlier requests are not this trap's
    installHandler();
    std::lock_guard lock(registry().mutex);
    registry().trapped[display_] = 0;
}

X11ErrorTrap::~X11ErrorTrap() {
    XSync(display_, False);
    std::lock_guard lock(registry().mutex);
    registry().trapped.erase(display_);
}

int X11ErrorTrap::sync() {
    XSync(display_, False);
    std::lock_guard lock(registry().mutex);
    const auto it = registry().trapped.find(display_);
    return it == registry().trapped.end() ? 0 : it->second;
}

} // namespace tavo

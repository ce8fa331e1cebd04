/*
 * Grabs Ctrl+Alt+D on the root window and reports each fresh press on the main thread. The
 * constructor hands an X connection to an event thread; registration then runs the grab through
 * that thread's call(), and key events come back through handleEvent. keycode_ links the two:
 * while it is 0 nothing is grabbed and handleEvent drops what it gets. The callback is set by the
 * registering thread and read by the event thread, so mutex_ guards it.
 */
#include "platform/x11/X11HotKeyRegistrar.h"

#include "core/MainThread.h"

#include <X11/XKBlib.h>
#include <X11/Xlib.h>
#include <X11/keysym.h>

namespace tavo {
namespace {

// The modifier bit that Num Lock sets on this server (usually Mod2).
unsigned numLockMask(Display* display) {
    const KeyCode numLock = XKeysymToKeycode(display, XK_Num_Lock);
    XModifierKeymap* map = XGetModifierMapping(display);
    unsigned mask = 0;
    // Unused slots in the modifier map hold 0, so a Num Lock without a keycode would match them
    // and yield a wrong mask.
    if (map && numLock != 0) {
        for (int modifier = 0; modifier < 8; ++modifier) {
            for (int i = 0; i < map->max_keypermod; ++i) {
                // The map is eight rows of max_keypermod keycodes, and the row number is the bit:
                // row 4 gives 1 << 4 = 16, which is Mod2Mask.
                if (map->modifiermap[modifier * map->max_keypermod + i] == numLock) mask = 1u << modifier;
            }
        }
    }
    if (map) XFreeModifiermap(map);
    return mask ? mask : Mod2Mask;
}

} // namespace

X11HotKeyRegistrar::X11HotKeyRegistrar() {
    if (auto display = X11Display::open()) {
        thread_ = std::make_unique<X11EventThread>(std::move(display),
                                                   [this](_XDisplay* d, _XEvent& event) { handleEvent(d, event); });
    }
}

// The thread goes first, while the mutex, callback and receiver that handleEvent uses still exist.
X11HotKeyRegistrar::~X11HotKeyRegistrar() { thread_.reset(); }

HotKeyRegistration X11HotKeyRegistrar::registerHandsFreeHotKey(std::function<void()> pressed) {
    {
        // Stored before the grab, so a press that follows at once finds its callback.
        std::lock_guard lock(mutex_);
        pressed_ = std::move(pressed);
    }
    if (!thread_) {
        return {false, QStringLiteral("Ctrl+Alt+D cannot be registered: global shortcuts need an X11 session.")};
    }
    // 0 is success, -1 means no key carries "d", and other values are X error codes.
    int error = 0;
    const bool ran = thread_->call([&](_XDisplay* display) {
        const Window root = DefaultRootWindow(display);
        const KeyCode key = XKeysymToKeycode(display, XK_d);
        if (key == 0) {
            error = -1;
            return;
        }
        const unsigned base = ControlMask | Mod1Mask;
        const unsigned numLock = numLockMask(display);
        // A grab matches the modifier state exactly. Ctrl+Alt is 4 | 8 = 12, so with Num Lock on
        // Mod2 the four grabs are for 12, 14, 28 and 30.
        const unsigned variants[] = {0, LockMask, numLock, LockMask | numLock};
        X11ErrorTrap trap(display);
        // Registering again first releases the old grab by its stored keycode, since "d" may have
        // moved to another key.
        if (keycode_ != 0) {
            for (const unsigned variant : variants)
                XUngrabKey(display, keycode_, base | variant, root);
            keycode_ = 0;
        }
        for (const unsigned variant : variants) {
            XGrabKey(display, key, base | variant, root, False, GrabModeAsync, GrabModeAsync);
        }
        // XGrabKey has no reply; a refusal shows up only once the connection is synced.
        error = trap.sync();
        if (error != 0) {
            // Another program holds some of the combinations: release the ones we did get.
            for (const unsigned variant : variants)
                XUngrabKey(display, key, base | variant, root);
            trap.sync();
            return;
        }
        keycode_ = key;
        // Holding the keys must not toggle again and again.
        XkbSetDetectableAutoRepeat(display, True, nullptr);
    });
    if (!ran) return {false, QStringLiteral("Ctrl+Alt+D cannot be registered: the X server is not answering.")};
    if (error == BadAccess) {
        return {false, QStringLiteral("Ctrl+Alt+D is already in use by another program, so it cannot start hands-free "
                                      "dictation. Free it in that program, or use the Tavo menu instead.")};
    }
    if (error != 0) return {false, QStringLiteral("Ctrl+Alt+D cannot be registered (X error %1).").arg(error)};
    return {true, {}};
}

void X11HotKeyRegistrar::handleEvent(_XDisplay*, _XEvent& event) {
    if (event.type != KeyPress && event.type != KeyRelease) return;
    if (keycode_ == 0 || event.xkey.keycode != keycode_) return;
    if (event.type == KeyRelease) {
        keyDown_ = false;
        return;
    }
    // With detectable auto-repeat a held key sends press after press without releases between, so
    // only the first gets past here.
    if (keyDown_) return;
    keyDown_ = true;
    std::function<void()> pressed;
    {
        std::lock_guard lock(mutex_);
        pressed = pressed_;
    }
    if (pressed) postToMain(&receiver_, [pressed] { pressed(); });
}

} // namespace tavo

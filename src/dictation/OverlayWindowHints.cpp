/*
 * Talks to the X server directly for what the overlay needs from the window manager and
 * compositor. One function writes properties on a window before it is mapped, the other asks
 * whether a compositor runs. Both get the display from Qt and fall back to a plain answer when the
 * application is not on X11.
 */
#include "dictation/OverlayWindowHints.h"

#include <QGuiApplication>
#include <QWidget>

#include <X11/Xatom.h>
#include <X11/Xlib.h>

#include <algorithm>
#include <string>
#include <vector>

namespace tavo::OverlayWindowHints {
namespace {

// Null when there is no GUI application yet or it runs on another platform.
Display* x11Display() {
    auto* gui = qobject_cast<QGuiApplication*>(QCoreApplication::instance());
    auto* x11 = gui ? gui->nativeInterface<QNativeInterface::QX11Application>() : nullptr;
    return x11 ? x11->display() : nullptr;
}

// Reads up to 64 atoms. A missing property, or one of another type or format, gives an empty list.
std::vector<Atom> atomList(Display* display, Window window, Atom property) {
    Atom type = None;
    int format = 0;
    unsigned long count = 0;
    unsigned long remaining = 0;
    unsigned char* data = nullptr;
    std::vector<Atom> atoms;
    if (XGetWindowProperty(display, window, property, 0, 64, False, XA_ATOM, &type, &format, &count, &remaining,
                           &data) == Success &&
        type == XA_ATOM && format == 32 && data) {
        // Xlib hands back format 32 data as an array of longs, even where a long has 64 bits, so
        // it can be read as Atom values.
        const auto* values = reinterpret_cast<const Atom*>(data);
        atoms.assign(values, values + count);
    }
    // Freed outside the test, since data may be returned even when its type was not the one
    // wanted.
    if (data) XFree(data);
    return atoms;
}

} // namespace

void applyBeforeShowing(QWidget* window) {
    Display* display = x11Display();
    if (!display || !window) return;
    // winId() creates the native window if there is none yet, which gives the properties something
    // to be set on before mapping. Once a window is mapped, the window manager expects state
    // changes as client messages instead.
    const auto id = static_cast<Window>(window->winId());

    // Merged with what is there: Qt adds its own states (above, stays on top) when it maps.
    const Atom wmState = XInternAtom(display, "_NET_WM_STATE", False);
    std::vector<Atom> states = atomList(display, id, wmState);
    for (const char* name : {"_NET_WM_STATE_STICKY", "_NET_WM_STATE_SKIP_TASKBAR", "_NET_WM_STATE_SKIP_PAGER"}) {
        const Atom atom = XInternAtom(display, name, False);
        if (std::find(states.begin(), states.end(), atom) == states.end()) states.push_back(atom);
    }
    XChangeProperty(display, id, wmState, XA_ATOM, 32, PropModeReplace,
                    reinterpret_cast<const unsigned char*>(states.data()), int(states.size()));

    // 0xFFFFFFFF: every desktop.
    const long allDesktops = 0xFFFFFFFF;
    XChangeProperty(display, id, XInternAtom(display, "_NET_WM_DESKTOP", False), XA_CARDINAL, 32, PropModeReplace,
                    reinterpret_cast<const unsigned char*>(&allDesktops), 1);
    // Sends the buffered requests now instead of at the next event round.
    XFlush(display);
}

bool blendsTranslucentWindows() {
    Display* display = x11Display();
    if (!display) return true;
    // A compositing manager owns one selection per screen; for screen 0 its name is
    // "_NET_WM_CM_S0".
    const std::string selection = "_NET_WM_CM_S" + std::to_string(DefaultScreen(display));
    return XGetSelectionOwner(display, XInternAtom(display, selection.c_str(), False)) != None;
}

} // namespace tavo::OverlayWindowHints

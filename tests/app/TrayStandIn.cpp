/*
 * Plays the system tray for a test: a plain X window takes the tray selection, tells running
 * clients about it and embeds the icons that ask. The constructor does the claiming and then
 * starts client_, whose handler turns dock requests into calls of dock(). Docked windows are
 * recorded in docked_, which mutex_ guards because the handler writes it and dockedIcons() reads
 * it. Without a display the constructor stops early and isRunning() stays false.
 */
#include "TrayStandIn.h"

#include <X11/Xlib.h>
#include <X11/Xutil.h>

TrayStandIn::TrayStandIn() {
    if (!display()) return;
    const Window root = DefaultRootWindow(display());
    tray_ = XCreateSimpleWindow(display(), root, 1000, 0, 240, 32, 0, 0, 0x303030);
    XMapWindow(display(), tray_);
    const Atom selection = XInternAtom(display(), "_NET_SYSTEM_TRAY_S0", False);
    opcode_ = XInternAtom(display(), "_NET_SYSTEM_TRAY_OPCODE", False);
    xembed_ = XInternAtom(display(), "_XEMBED", False);
    XSetSelectionOwner(display(), selection, tray_, CurrentTime);

    // Clients that started before the tray learn about it from this announcement.
    XEvent manager{};
    manager.xclient.type = ClientMessage;
    manager.xclient.window = root;
    manager.xclient.message_type = XInternAtom(display(), "MANAGER", False);
    manager.xclient.format = 32;
    manager.xclient.data.l[0] = CurrentTime;
    manager.xclient.data.l[1] = static_cast<long>(selection);
    manager.xclient.data.l[2] = static_cast<long>(tray_);
    XSendEvent(display(), root, False, StructureNotifyMask, &manager);
    XSync(display(), False);
    client_.start([this](_XDisplay*, const XEvent& event) {
        // SYSTEM_TRAY_REQUEST_DOCK: opcode 0, the icon window in data.l[2].
        if (event.type == ClientMessage && event.xclient.message_type == opcode_ && event.xclient.data.l[1] == 0)
            dock(static_cast<unsigned long>(event.xclient.data.l[2]));
    });
}

// client_ is the last member declared, so it is destroyed first, while mutex_ and docked_, which
// its handler uses, still exist.
TrayStandIn::~TrayStandIn() = default;

void TrayStandIn::dock(unsigned long icon) {
    // The slot follows from the icons docked so far: the first sits at x = 8, the third (index 2)
    // at 8 + 32 * 2 = 72.
    std::size_t index = 0;
    {
        std::lock_guard lock(mutex_);
        index = docked_.size();
    }
    XReparentWindow(display(), icon, tray_, static_cast<int>(8 + 32 * index), 4);
    XResizeWindow(display(), icon, 24, 24);
    XMapRaised(display(), icon);
    XEvent notify{};
    notify.xclient.type = ClientMessage;
    notify.xclient.window = icon;
    notify.xclient.message_type = xembed_;
    notify.xclient.format = 32;
    notify.xclient.data.l[0] = CurrentTime;
    notify.xclient.data.l[1] = 0; // XEMBED_EMBEDDED_NOTIFY
    notify.xclient.data.l[3] = static_cast<long>(tray_);
    XSendEvent(display(), icon, False, NoEventMask, &notify);
    XSync(display(), False);
    // Recorded after the XSync, so the server has already handled the move into the tray when
    // dockedIcons() returns this icon.
    std::lock_guard lock(mutex_);
    docked_.push_back(icon);
}

std::vector<unsigned long> TrayStandIn::dockedIcons() const {
    std::lock_guard lock(mutex_);
    return docked_;
}

QRect TrayStandIn::iconGeometry(unsigned long icon) const {
    if (!display()) return {};
    XWindowAttributes attributes{};
    if (!XGetWindowAttributes(display(), icon, &attributes)) return {};
    int x = 0;
    int y = 0;
    Window child = 0;
    // The position in attributes counts from the parent window, here the tray, so a place on the
    // screen needs this translation to the root.
    XTranslateCoordinates(display(), icon, DefaultRootWindow(display()), 0, 0, &x, &y, &child);
    return {x, y, attributes.width, attributes.height};
}

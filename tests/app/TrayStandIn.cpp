#include "TrayStandIn.h"

#include <X11/Xlib.h>
#include <X11/Xutil.h>

#include <poll.h>

TrayStandIn::TrayStandIn() {
    XInitThreads();
    display_ = XOpenDisplay(nullptr);
    if (!display_) return;
    const Window root = DefaultRootWindow(display_);
    tray_ = XCreateSimpleWindow(display_, root, 1000, 0, 240, 32, 0, 0, 0x303030);
    XMapWindow(display_, tray_);
    const Atom selection = XInternAtom(display_, "_NET_SYSTEM_TRAY_S0", False);
    opcode_ = XInternAtom(display_, "_NET_SYSTEM_TRAY_OPCODE", False);
    xembed_ = XInternAtom(display_, "_XEMBED", False);
    XSetSelectionOwner(display_, selection, tray_, CurrentTime);

    // Clients that started before the tray learn about it from this announcement.
    XEvent manager{};
    manager.xclient.type = ClientMessage;
    manager.xclient.window = root;
    manager.xclient.message_type = XInternAtom(display_, "MANAGER", False);
    manager.xclient.format = 32;
    manager.xclient.data.l[0] = CurrentTime;
    manager.xclient.data.l[1] = static_cast<long>(selection);
    manager.xclient.data.l[2] = static_cast<long>(tray_);
    XSendEvent(display_, root, False, StructureNotifyMask, &manager);
    XSync(display_, False);
    thread_ = std::thread(&TrayStandIn::run, this);
}

TrayStandIn::~TrayStandIn() {
    if (!display_) return;
    stop_ = true;
    thread_.join();
    XCloseDisplay(display_);
}

void TrayStandIn::run() {
    pollfd descriptor{ConnectionNumber(display_), POLLIN, 0};
    while (!stop_) {
        if (!XPending(display_)) {
            poll(&descriptor, 1, 50);
            continue;
        }
        XEvent event;
        XNextEvent(display_, &event);
        // SYSTEM_TRAY_REQUEST_DOCK: opcode 0, the icon window in data.l[2].
        if (event.type == ClientMessage && event.xclient.message_type == opcode_ && event.xclient.data.l[1] == 0)
            dock(static_cast<unsigned long>(event.xclient.data.l[2]));
    }
}

void TrayStandIn::dock(unsigned long icon) {
    std::size_t index = 0;
    {
        std::lock_guard lock(mutex_);
        index = docked_.size();
    }
    XReparentWindow(display_, icon, tray_, static_cast<int>(8 + 32 * index), 4);
    XResizeWindow(display_, icon, 24, 24);
    XMapRaised(display_, icon);
    XEvent notify{};
    notify.xclient.type = ClientMessage;
    notify.xclient.window = icon;
    notify.xclient.message_type = xembed_;
    notify.xclient.format = 32;
    notify.xclient.data.l[0] = CurrentTime;
    notify.xclient.data.l[1] = 0; // XEMBED_EMBEDDED_NOTIFY
    notify.xclient.data.l[3] = static_cast<long>(tray_);
    XSendEvent(display_, icon, False, NoEventMask, &notify);
    XSync(display_, False);
    std::lock_guard lock(mutex_);
    docked_.push_back(icon);
}

std::vector<unsigned long> TrayStandIn::dockedIcons() const {
    std::lock_guard lock(mutex_);
    return docked_;
}

QRect TrayStandIn::iconGeometry(unsigned long icon) const {
    if (!display_) return {};
    XWindowAttributes attributes{};
    if (!XGetWindowAttributes(display_, icon, &attributes)) return {};
    int x = 0;
    int y = 0;
    Window child = 0;
    XTranslateCoordinates(display_, icon, DefaultRootWindow(display_), 0, 0, &x, &y, &child);
    return {x, y, attributes.width, attributes.height};
}

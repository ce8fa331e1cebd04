/*
 * Runs one X connection's event loop on a thread, which ends before the connection closes.
 */
#include "XClientThread.h"

#include <X11/Xlib.h>

#include <poll.h>

XClientThread::XClientThread() {
    XInitThreads();
    display_ = XOpenDisplay(nullptr);
}

XClientThread::~XClientThread() {
    if (!display_) return;
    stop_ = true;
    if (thread_.joinable()) thread_.join();
    XCloseDisplay(display_);
}

void XClientThread::start(Handler handler) {
    if (!display_ || thread_.joinable()) return;
    handler_ = std::move(handler);
    thread_ = std::thread(&XClientThread::run, this);
}

void XClientThread::run() {
    // The poll's time limit is how soon a stop is seen when no event comes.
    pollfd descriptor{ConnectionNumber(display_), POLLIN, 0};
    while (!stop_) {
        // Asked before polling, since events already read into Xlib's queue don't wake the poll;
        // XNextEvent alone would block and miss a stop.
        if (!XPending(display_)) {
            poll(&descriptor, 1, 50);
            continue;
        }
        XEvent event;
        XNextEvent(display_, &event);
        handler_(display_, event);
    }
}

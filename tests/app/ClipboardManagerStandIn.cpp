#include "ClipboardManagerStandIn.h"

#include <X11/Xatom.h>
#include <X11/Xlib.h>

#include <poll.h>

ClipboardManagerStandIn::ClipboardManagerStandIn() {
    XInitThreads();
    display_ = XOpenDisplay(nullptr);
    if (!display_) return;
    window_ = XCreateSimpleWindow(display_, DefaultRootWindow(display_), 0, 0, 1, 1, 0, 0, 0);
    clipboard_ = XInternAtom(display_, "CLIPBOARD", False);
    manager_ = XInternAtom(display_, "CLIPBOARD_MANAGER", False);
    saveTargets_ = XInternAtom(display_, "SAVE_TARGETS", False);
    targets_ = XInternAtom(display_, "TARGETS", False);
    utf8_ = XInternAtom(display_, "UTF8_STRING", False);
    kept_ = XInternAtom(display_, "TAVO_TEST_KEPT", False);
    XSetSelectionOwner(display_, manager_, window_, CurrentTime);
    XSync(display_, False);
    thread_ = std::thread(&ClipboardManagerStandIn::run, this);
}

ClipboardManagerStandIn::~ClipboardManagerStandIn() {
    if (!display_) return;
    stop_ = true;
    thread_.join();
    XCloseDisplay(display_);
}

void ClipboardManagerStandIn::run() {
    pollfd descriptor{ConnectionNumber(display_), POLLIN, 0};
    while (!stop_) {
        if (!XPending(display_)) {
            poll(&descriptor, 1, 50);
            continue;
        }
        XEvent event;
        XNextEvent(display_, &event);
        handle(event);
    }
}

void ClipboardManagerStandIn::handle(const XEvent& event) {
    if (event.type == SelectionRequest && event.xselectionrequest.selection == manager_ &&
        event.xselectionrequest.target == saveTargets_) {
        // Fetch the text of the quitting owner, then answer it.
        requestor_ = event.xselectionrequest.requestor;
        requestProperty_ = event.xselectionrequest.property;
        requestTime_ = event.xselectionrequest.time;
        XConvertSelection(display_, clipboard_, utf8_, kept_, window_, CurrentTime);
        XFlush(display_);
        return;
    }
    if (event.type == SelectionNotify && event.xselection.selection == clipboard_ && requestor_ != 0) {
        text_.clear();
        if (event.xselection.property != None) {
            Atom type = None;
            int format = 0;
            unsigned long count = 0, after = 0;
            unsigned char* data = nullptr;
            if (XGetWindowProperty(display_, window_, kept_, 0, 1 << 20, True, AnyPropertyType, &type, &format, &count,
                                   &after, &data) == Success &&
                data) {
                text_ = QByteArray(reinterpret_cast<const char*>(data), static_cast<int>(count));
                XFree(data);
            }
        }
        XEvent done{};
        done.xselection.type = SelectionNotify;
        done.xselection.requestor = requestor_;
        done.xselection.selection = manager_;
        done.xselection.target = saveTargets_;
        done.xselection.property = requestProperty_;
        done.xselection.time = requestTime_;
        XSendEvent(display_, requestor_, False, NoEventMask, &done);
        requestor_ = 0;
        XSetSelectionOwner(display_, clipboard_, window_, CurrentTime);
        XFlush(display_);
        ++handOvers_;
        return;
    }
    if (event.type == SelectionRequest && event.xselectionrequest.selection == clipboard_) serve(event);
}

void ClipboardManagerStandIn::serve(const XEvent& event) {
    const XSelectionRequestEvent& request = event.xselectionrequest;
    XEvent reply{};
    reply.xselection.type = SelectionNotify;
    reply.xselection.requestor = request.requestor;
    reply.xselection.selection = request.selection;
    reply.xselection.target = request.target;
    reply.xselection.time = request.time;
    reply.xselection.property = None;
    const Atom property = request.property != None ? request.property : request.target;
    if (request.target == targets_) {
        const Atom offered[] = {static_cast<Atom>(targets_), static_cast<Atom>(utf8_)};
        XChangeProperty(display_, request.requestor, property, XA_ATOM, 32, PropModeReplace,
                        reinterpret_cast<const unsigned char*>(offered), 2);
        reply.xselection.property = property;
    } else if (request.target == utf8_) {
        XChangeProperty(display_, request.requestor, property, utf8_, 8, PropModeReplace,
                        reinterpret_cast<const unsigned char*>(text_.constData()), static_cast<int>(text_.size()));
        reply.xselection.property = property;
    }
    XSendEvent(display_, request.requestor, False, NoEventMask, &reply);
    XFlush(display_);
}

/*
 * Plays the clipboard manager's side of the X11 hand-over that lets copied text outlive its
 * application. The constructor claims CLIPBOARD_MANAGER and gives client_ a handler for its
 * events. A SAVE_TARGETS request takes two events: the first asks the CLIPBOARD owner for its
 * text, and the SelectionNotify that follows stores it, answers the requestor and takes over
 * CLIPBOARD. Later paste requests are then served from text_.
 */
#include "ClipboardManagerStandIn.h"

#include <X11/Xatom.h>
#include <X11/Xlib.h>

ClipboardManagerStandIn::ClipboardManagerStandIn() {
    if (!display()) return;
    window_ = XCreateSimpleWindow(display(), DefaultRootWindow(display()), 0, 0, 1, 1, 0, 0, 0);
    clipboard_ = XInternAtom(display(), "CLIPBOARD", False);
    manager_ = XInternAtom(display(), "CLIPBOARD_MANAGER", False);
    saveTargets_ = XInternAtom(display(), "SAVE_TARGETS", False);
    targets_ = XInternAtom(display(), "TARGETS", False);
    utf8_ = XInternAtom(display(), "UTF8_STRING", False);
    kept_ = XInternAtom(display(), "TAVO_TEST_KEPT", False);
    XSetSelectionOwner(display(), manager_, window_, CurrentTime);
    XSync(display(), False);
    // Started last, because handle() compares events with the atoms set above.
    client_.start([this](_XDisplay*, const XEvent& event) { handle(event); });
}

// client_ is the last member declared, so it is destroyed first, while the text and atoms its
// handler uses still exist.
ClipboardManagerStandIn::~ClipboardManagerStandIn() = default;

void ClipboardManagerStandIn::handle(const XEvent& event) {
    if (event.type == SelectionRequest && event.xselectionrequest.selection == manager_ &&
        event.xselectionrequest.target == saveTargets_) {
        // Fetch the text of the quitting owner, then answer it.
        requestor_ = event.xselectionrequest.requestor;
        requestProperty_ = event.xselectionrequest.property;
        requestTime_ = event.xselectionrequest.time;
        // The requestor gets no answer yet: it has to stay alive until its text has arrived, so
        // the reply waits for the SelectionNotify branch.
        XConvertSelection(display(), clipboard_, utf8_, kept_, window_, CurrentTime);
        XFlush(display());
        return;
    }
    if (event.type == SelectionNotify && event.xselection.selection == clipboard_ && requestor_ != 0) {
        text_.clear();
        // None means the owner could not supply UTF-8 text; the hand-over still completes, with
        // empty text.
        if (event.xselection.property != None) {
            Atom type = None;
            int format = 0;
            unsigned long count = 0, after = 0;
            unsigned char* data = nullptr;
            // The length counts 32-bit units, so 1 << 20 reads up to 4 MiB.
            if (XGetWindowProperty(display(), window_, kept_, 0, 1 << 20, True, AnyPropertyType, &type, &format, &count,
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
        XSendEvent(display(), requestor_, False, NoEventMask, &done);
        requestor_ = 0;
        XSetSelectionOwner(display(), clipboard_, window_, CurrentTime);
        XFlush(display());
        // Counted last, after text_ is filled and the ownership request is flushed.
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
    // Older clients may send no property; by convention the target atom then names it.
    const Atom property = request.property != None ? request.property : request.target;
    if (request.target == targets_) {
        // Xlib takes format 32 data as an array of longs, which Atom matches even where a long has
        // 64 bits.
        const Atom offered[] = {static_cast<Atom>(targets_), static_cast<Atom>(utf8_)};
        XChangeProperty(display(), request.requestor, property, XA_ATOM, 32, PropModeReplace,
                        reinterpret_cast<const unsigned char*>(offered), 2);
        reply.xselection.property = property;
    } else if (request.target == utf8_) {
        XChangeProperty(display(), request.requestor, property, utf8_, 8, PropModeReplace,
                        reinterpret_cast<const unsigned char*>(text_.constData()), static_cast<int>(text_.size()));
        reply.xselection.property = property;
    }
    // Sent after the property is written, so the data is there when the requestor looks; a
    // property still None refuses the target.
    XSendEvent(display(), request.requestor, False, NoEventMask, &reply);
    XFlush(display());
}

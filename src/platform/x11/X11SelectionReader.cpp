/*
 * Takes a snapshot of an X selection on a connection of its own, within a time budget. read() asks
 * the owner for its list of targets, lets SelectionTargets choose among them and fetches each
 * choice with convert(). That sends one request and waits for the answer through waitForEvent(),
 * piece by piece if the owner sends it so. Requests share one window and one property, so they
 * must run one after another; mutex_ keeps reads apart. A target that fails is listed in notKept
 * and the others are still tried.
 */
#include "platform/x11/X11SelectionReader.h"

#include "platform/x11/SelectionTargets.h"

#include <X11/Xatom.h>
#include <X11/Xlib.h>

#include <poll.h>

#include <climits>

namespace tavo {

X11SelectionReader::X11SelectionReader(Selection selection)
    : selectionName_(selection == Selection::primary ? "PRIMARY" : "CLIPBOARD") {}

X11SelectionReader::~X11SelectionReader() {
    // Runs before display_ is destroyed, as the window can only be removed over an open
    // connection.
    if (display_ && window_) XDestroyWindow(display_->get(), window_);
}

bool X11SelectionReader::connect() {
    if (display_) return true;
    if (triedToOpen_) return false;
    triedToOpen_ = true;
    display_ = X11Display::open();
    if (!display_) return false;
    Display* display = display_->get();
    XSetWindowAttributes attributes{};
    // Needed for the PropertyNotify events that announce the pieces of an incremental transfer;
    // SelectionNotify arrives without a mask.
    attributes.event_mask = PropertyChangeMask;
    // A 1x1 input-only window that is not mapped: it just gives owners a place to put their
    // answers.
    window_ = XCreateWindow(display, display_->rootWindow(), 0, 0, 1, 1, 0, CopyFromParent, InputOnly, CopyFromParent,
                            CWEventMask, &attributes);
    selection_ = XInternAtom(display, selectionName_, False);
    property_ = XInternAtom(display, "TAVO_SELECTION", False);
    incr_ = XInternAtom(display, "INCR", False);
    targets_ = XInternAtom(display, "TARGETS", False);
    atomType_ = XA_ATOM;
    return window_ != 0;
}

// The next event of `type` for our window, reading the connection until `deadline`.
bool X11SelectionReader::waitForEvent(int type, Deadline deadline, void* out) {
    Display* display = display_->get();
    auto* event = static_cast<XEvent*>(out);
    for (;;) {
        // Xlib may already have read events into its own queue, where poll() would not see them,
        // so the queue is emptied before each poll.
        while (XPending(display) > 0) {
            XNextEvent(display, event);
            if (event->type != type) continue;
            if (type == SelectionNotify && event->xselection.requestor == window_) return true;
            // Our own deletions of the property raise PropertyNotify too; only a new value is a
            // piece to read.
            if (type == PropertyNotify && event->xproperty.window == window_ && event->xproperty.atom == property_ &&
                event->xproperty.state == PropertyNewValue)
                return true;
        }
        const auto left =
            std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now()).count();
        if (left <= 0) return false;
        pollfd descriptor{ConnectionNumber(display), POLLIN, 0};
        // A timeout gives 0 and goes round once more, so an event that came at the last moment is
        // still taken.
        if (poll(&descriptor, 1, static_cast<int>(left)) < 0) return false;
    }
}

// Asks the owner for one target and reads the answer; nothing when it refuses or is too slow.
std::optional<QByteArray> X11SelectionReader::convert(unsigned long target, Deadline deadline, unsigned long* typeOut) {
    Display* display = display_->get();
    X11ErrorTrap trap(display);
    // Clears what a late or abandoned answer left behind, so it is not taken for part of this one.
    XDeleteProperty(display, window_, property_);
    XConvertSelection(display, selection_, target, property_, window_, CurrentTime);
    XFlush(display);
    XEvent event;
    do {
        // An answer to an earlier request that ran out of time may still arrive first.
        if (!waitForEvent(SelectionNotify, deadline, &event)) return std::nullopt;
    } while (event.xselection.target != target);
    // An owner that cannot supply the target answers with no property.
    if (event.xselection.property == None) return std::nullopt;

    auto take = [&](Atom* type) -> std::optional<QByteArray> {
        int format = 0;
        unsigned long count = 0, after = 0;
        unsigned char* data = nullptr;
        // Asks for the whole value at once, and True deletes it once read, which tells an
        // incremental sender to go on.
        if (XGetWindowProperty(display, window_, property_, 0, LONG_MAX / 4, True, AnyPropertyType, type, &format,
                               &count, &after, &data) != Success)
            return std::nullopt;
        // Xlib hands out format 32 items as longs. With 8-byte longs, three atoms make 24 bytes
        // and not 12, which is why read() divides by sizeof(long).
        const std::size_t itemSize = format == 32 ? sizeof(long) : static_cast<std::size_t>(format / 8);
        QByteArray bytes(reinterpret_cast<const char*>(data), static_cast<qsizetype>(count * itemSize));
        if (data) XFree(data);
        return bytes;
    };
    Atom type = None;
    std::optional<QByteArray> first = take(&type);
    if (!first) return std::nullopt;
    if (typeOut) *typeOut = type;
    if (type != incr_) return first;
    // Incremental transfer: deleting the property asked for the first piece; each new value is
    // the next one, and an empty one ends it.
    QByteArray whole;
    for (;;) {
        if (!waitForEvent(PropertyNotify, deadline, &event)) return std::nullopt;
        const std::optional<QByteArray> piece = take(&type);
        if (!piece) return std::nullopt;
        if (piece->isEmpty()) break;
        whole += *piece;
    }
    // Replaces the INCR reported above with the type of the data itself.
    if (typeOut) *typeOut = type;
    return whole;
}

PasteboardSnapshotReader::Snapshot X11SelectionReader::read(std::chrono::milliseconds budget) {
    std::lock_guard lock(mutex_);
    Snapshot snapshot;
    if (!connect()) return snapshot;
    // One deadline for the whole snapshot: a slow target leaves less time for those after it.
    // Opening the connection is not counted.
    const Deadline deadline = std::chrono::steady_clock::now() + budget;
    Display* display = display_->get();
    // No owner means an empty selection: the snapshot stays empty and notKept does too, unlike
    // when an owner fails to list its targets.
    if (XGetSelectionOwner(display, selection_) == None) return snapshot;

    unsigned long type = None;
    const std::optional<QByteArray> list = convert(targets_, deadline, &type);
    if (!list) {
        snapshot.notKept << QStringLiteral("TARGETS");
        return snapshot;
    }
    QStringList offered;
    const auto* atoms = reinterpret_cast<const long*>(list->constData());
    const auto count = static_cast<std::size_t>(list->size()) / sizeof(long);
    for (std::size_t i = 0; i < count; ++i) {
        if (atoms[i] == None) continue;
        char* name = XGetAtomName(display, static_cast<Atom>(atoms[i]));
        if (!name) continue;
        offered << QString::fromUtf8(name);
        XFree(name);
    }
    // The target is what the owner is asked for; the format is the name its bytes are stored
    // under.
    for (const SelectionTargets::Choice& choice : SelectionTargets::toKeep(offered)) {
        const Atom target = XInternAtom(display, choice.target.toUtf8().constData(), False);
        std::optional<QByteArray> bytes = convert(target, deadline);
        if (!bytes) {
            snapshot.notKept << choice.target;
            continue;
        }
        // STRING is Latin-1 by convention, so it is stored as UTF-8: the byte E9 becomes C3 A9.
        if (choice.target == QLatin1String("STRING")) bytes = QString::fromLatin1(*bytes).toUtf8();
        snapshot.contents.formats.append({choice.format, *bytes});
    }
    return snapshot;
}

} // namespace tavo

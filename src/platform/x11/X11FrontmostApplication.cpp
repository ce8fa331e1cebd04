/*
 * Finds the window the user is working in and describes it. current picks a starting window from
 * the window manager or the keyboard focus, clientWindow moves from there to the window that
 * carries a class, and describe gathers its process, identifiers and display name. The helpers
 * above return an empty or zero value on failure, so a property that cannot be read falls through
 * to the next source. One mutex covers the connection and the desktop entry cache.
 */
#include "platform/x11/X11FrontmostApplication.h"

#include <QFile>

#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>

namespace tavo {
namespace {

// One property of a window as raw items; empty when absent or unreadable.
struct Property {
    QByteArray bytes;
    // Bits per item as the server reports them: 8, 16 or 32.
    int format = 0;
    unsigned long count = 0;
};

Property readProperty(Display* display, Window window, const char* name) {
    Property result;
    const Atom atom = XInternAtom(display, name, False);
    Atom type = None;
    unsigned long after = 0;
    unsigned char* data = nullptr;
    // The length is counted in 32-bit units, so at most 16384 bytes are read and a longer property
    // is cut.
    if (XGetWindowProperty(display, window, atom, 0, 4096, False, AnyPropertyType, &type, &result.format, &result.count,
                           &after, &data) != Success ||
        !data) {
        return {};
    }
    // Xlib hands out 32-bit items as C longs: on 64-bit Linux one window id takes 8 bytes here,
    // not 4.
    const int itemSize = result.format == 32 ? sizeof(long) : result.format / 8;
    result.bytes = QByteArray(reinterpret_cast<const char*>(data), static_cast<qsizetype>(result.count * itemSize));
    XFree(data);
    return result;
}

// The first item of a 32-bit property (a window or a cardinal); 0 when absent.
unsigned long firstItem(const Property& property) {
    if (property.format != 32 || property.count == 0) return 0;
    return *reinterpret_cast<const unsigned long*>(property.bytes.constData());
}

QString text(const Property& property) {
    // Text comes in 8-bit items; a property of another format is not read as a string.
    if (property.format != 8) return {};
    return QString::fromUtf8(property.bytes).trimmed();
}

bool hasClass(Display* display, Window window) {
    XClassHint hint{};
    if (!XGetClassHint(display, window, &hint)) return false;
    XFree(hint.res_name);
    XFree(hint.res_class);
    return true;
}

Window parentOf(Display* display, Window window) {
    Window root = None, parent = None;
    Window* children = nullptr;
    unsigned int count = 0;
    // None on failure also ends the climb in clientWindow.
    if (!XQueryTree(display, window, &root, &parent, &children, &count)) return None;
    if (children) XFree(children);
    return parent;
}

// Below a window manager's frame, the application's own window is the one with a class.
Window classedDescendant(Display* display, Window window, int depth) {
    if (depth == 0) return None;
    Window root = None, parent = None;
    Window* children = nullptr;
    unsigned int count = 0;
    if (!XQueryTree(display, window, &root, &parent, &children, &count)) return None;
    Window found = None;
    // The direct children are all checked before going deeper, so a near window wins over one
    // nested below a sibling.
    for (unsigned int i = 0; i < count && found == None; ++i) {
        if (hasClass(display, children[i])) found = children[i];
    }
    for (unsigned int i = 0; i < count && found == None; ++i)
        found = classedDescendant(display, children[i], depth - 1);
    if (children) XFree(children);
    return found;
}

QString processName(std::int32_t pid) {
    if (pid <= 0) return {};
    // The kernel cuts this name to 15 characters, so it is the last resort for a display name.
    QFile comm(QStringLiteral("/proc/%1/comm").arg(pid));
    if (!comm.open(QIODevice::ReadOnly)) return {};
    return QString::fromLocal8Bit(comm.readAll()).trimmed();
}

} // namespace

std::optional<FrontmostWindow> X11FrontmostApplication::current() {
    std::lock_guard lock(mutex_);
    // Opening is tried once per object; after a failure each later call returns nothing without
    // trying again.
    if (!display_ && !triedToOpen_) {
        triedToOpen_ = true;
        display_ = X11Display::open();
    }
    if (!display_) return std::nullopt;
    X11ErrorTrap trap(display_->get()); // the window may close while we read it
    Window window = clientWindow(focusedWindow());
    // A window manager that quit or crashed leaves its last active window on the root, long
    // gone: then the keyboard focus says where the user is.
    if (window == None) window = clientWindow(keyboardFocus());
    if (window == None) return std::nullopt;
    return describe(window);
}

unsigned long X11FrontmostApplication::focusedWindow() {
    Display* display = display_->get();
    const Window root = display_->rootWindow();
    if (const Window active = firstItem(readProperty(display, root, "_NET_ACTIVE_WINDOW")); active != None) {
        return active;
    }
    // No window manager says which window is active: the keyboard focus does.
    return keyboardFocus();
}

unsigned long X11FrontmostApplication::keyboardFocus() {
    Window focus = None;
    int revert = 0;
    XGetInputFocus(display_->get(), &focus, &revert);
    // Focus on the root, or following the pointer, names no application window.
    if (focus == PointerRoot || focus == display_->rootWindow()) return None;
    return focus;
}

unsigned long X11FrontmostApplication::clientWindow(unsigned long window) {
    if (window == None) return None;
    Display* display = display_->get();
    const Window root = display_->rootWindow();
    // The focus may sit on an inner window without a class, so the search goes up first. Reaching
    // the root without a match means the start may be a frame, and the search then goes down from
    // the original window.
    for (Window candidate = window; candidate != None && candidate != root; candidate = parentOf(display, candidate)) {
        if (hasClass(display, candidate)) return candidate;
    }
    // Depth 3 covers children, grandchildren and great-grandchildren.
    return classedDescendant(display, window, 3);
}

FrontmostWindow X11FrontmostApplication::describe(unsigned long window) {
    Display* display = display_->get();
    FrontmostWindow result;
    result.windowID = window;
    // Stays 0 when the window does not state its process; processName then gives an empty name.
    result.processIdentifier = static_cast<std::int32_t>(firstItem(readProperty(display, window, "_NET_WM_PID")));

    QString className, instanceName;
    XClassHint hint{};
    if (XGetClassHint(display, window, &hint)) {
        className = QString::fromLocal8Bit(hint.res_class).trimmed();
        instanceName = QString::fromLocal8Bit(hint.res_name).trimmed();
        XFree(hint.res_name);
        XFree(hint.res_class);
    }
    const QString applicationID = text(readProperty(display, window, "_GTK_APPLICATION_ID"));
    const QString kdeDesktopFile = text(readProperty(display, window, "_KDE_NET_WM_DESKTOP_FILE"));
    // The order matters, as the first candidate with an entry wins: ids meant to name the
    // application come before the window class. Empty ones are skipped by find.
    const auto entry = desktopEntries_.find({applicationID, kdeDesktopFile, className, instanceName});
    if (entry) result.desktopFileID = entry->id;

    // Here the class comes first, unlike in the lookup above: a window with class "Gedit" gets
    // "gedit" even if its entry has another id. Lower case keeps the identifier the same however
    // the class is capitalised.
    if (!className.isEmpty()) {
        result.bundleIdentifier = className.toLower();
    } else if (!applicationID.isEmpty()) {
        result.bundleIdentifier = applicationID.toLower();
    } else if (entry) {
        result.bundleIdentifier = entry->id.toLower();
    }

    if (entry && !entry->name.isEmpty()) {
        result.applicationName = entry->name;
    } else if (!className.isEmpty()) {
        result.applicationName = className;
    } else if (const QString name = processName(result.processIdentifier); !name.isEmpty()) {
        result.applicationName = name;
    }
    return result;
}

} // namespace tavo

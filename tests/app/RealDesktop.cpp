/*
 * Runs openbox and trayer as child processes and reads window state through a single Xlib
 * connection that stays open for the object's lifetime. Readiness is judged from the X server and
 * not from the processes: a start succeeds once the matching manager selection has an owner. The
 * queries read the root window's active-window property or the input focus, then look up a class
 * or title on the window found. Without a connection the starters fail with a reason in error_,
 * and the queries return an empty string. The accessibility switch goes over the session bus and
 * needs neither the connection nor the processes.
 */
#include "RealDesktop.h"

#include "support/TestSupport.h"

#include <QStandardPaths>

#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>

using namespace std::chrono_literals;

namespace {

// Xlib's default handler ends the process on a protocol error. A window can vanish between reading
// its id and asking about it, so errors are swallowed here and the failed call's return value
// leads to an empty result.
int ignoreErrors(Display*, XErrorEvent*) { return 0; }

// Prefers the UTF-8 _NET_WM_NAME and falls back to the older WM_NAME when that is absent or empty.
// The length limit counts 32-bit units, so 1024 reads at most 4096 bytes of title.
QString titleOf(Display* display, Window window) {
    Atom type = None;
    int format = 0;
    unsigned long count = 0, after = 0;
    unsigned char* data = nullptr;
    if (XGetWindowProperty(display, window, XInternAtom(display, "_NET_WM_NAME", False), 0, 1024, False,
                           XInternAtom(display, "UTF8_STRING", False), &type, &format, &count, &after,
                           &data) == Success &&
        data) {
        const QString title = QString::fromUtf8(reinterpret_cast<const char*>(data), static_cast<qsizetype>(count));
        XFree(data);
        if (!title.isEmpty()) return title;
    }
    char* name = nullptr;
    if (!XFetchName(display, window, &name) || !name) return {};
    const QString title = QString::fromLocal8Bit(name);
    XFree(name);
    return title;
}

} // namespace

// The error handler belongs to the whole process, not to this connection, so it also applies to
// other Xlib use in the test program.
RealDesktop::RealDesktop() : display_(XOpenDisplay(nullptr)) { XSetErrorHandler(ignoreErrors); }

RealDesktop::~RealDesktop() {
    // Must come before the connection is closed, because stopping the tray host watches its
    // selection through display_.
    stopTrayHost();
    // windowManager_ is null when startWindowManager() found one already running, so a window
    // manager this object did not start keeps both its process and its root properties.
    if (windowManager_ && windowManager_->state() != QProcess::NotRunning) {
        windowManager_->terminate();
        if (!windowManager_->waitForFinished(3000)) windowManager_->kill();
        windowManager_->waitForFinished(3000);
        // The other tests run without a window manager: nothing of this one stays on the root.
        if (display_) {
            for (const char* name : {"_NET_ACTIVE_WINDOW", "_NET_SUPPORTING_WM_CHECK", "_NET_SUPPORTED"})
                XDeleteProperty(display_, DefaultRootWindow(display_), XInternAtom(display_, name, False));
            XSync(display_, False);
        }
    }
    if (display_) XCloseDisplay(display_);
}

bool RealDesktop::hasProgram(const QString& program) { return !QStandardPaths::findExecutable(program).isEmpty(); }

bool RealDesktop::startWindowManager() {
    if (!display_) {
        error_ = QStringLiteral("no X server");
        return false;
    }
    const Atom selection = XInternAtom(display_, "WM_S0", False);
    // Owning WM_S0 is how a window manager claims screen 0, so an owner means there is nothing to
    // start.
    if (XGetSelectionOwner(display_, selection) != None) return true;
    if (!hasProgram(QStringLiteral("openbox"))) {
        error_ = QStringLiteral("openbox is not installed");
        return false;
    }
    windowManager_ = std::make_unique<QProcess>();
    windowManager_->setProcessChannelMode(QProcess::ForwardedErrorChannel);
    windowManager_->start(QStringLiteral("openbox"), {QStringLiteral("--sm-disable")});
    if (!windowManager_->waitForStarted(10000)) {
        error_ = windowManager_->errorString();
        return false;
    }
    // A started process is not yet a working window manager. Returning before it owns the
    // selection would let a test open windows that nobody manages or activates.
    if (!tavo::test::waitUntil([&] { return XGetSelectionOwner(display_, selection) != None; }, 10s)) {
        error_ = QStringLiteral("openbox did not take the screen");
        return false;
    }
    return true;
}

bool RealDesktop::startTrayHost() {
    if (!display_) {
        error_ = QStringLiteral("no X server");
        return false;
    }
    if (!hasProgram(QStringLiteral("trayer"))) {
        error_ = QStringLiteral("trayer is not installed");
        return false;
    }
    const Atom selection = XInternAtom(display_, "_NET_SYSTEM_TRAY_S0", False);
    trayHost_ = std::make_unique<QProcess>();
    trayHost_->setProcessChannelMode(QProcess::ForwardedErrorChannel);
    trayHost_->start(QStringLiteral("trayer"),
                     {QStringLiteral("--edge"), QStringLiteral("top"), QStringLiteral("--align"),
                      QStringLiteral("right"), QStringLiteral("--widthtype"), QStringLiteral("request"),
                      QStringLiteral("--height"), QStringLiteral("24"), QStringLiteral("--SetDockType"),
                      QStringLiteral("true")});
    if (!trayHost_->waitForStarted(10000)) {
        error_ = trayHost_->errorString();
        return false;
    }
    if (!tavo::test::waitUntil([&] { return XGetSelectionOwner(display_, selection) != None; }, 10s)) {
        error_ = QStringLiteral("trayer did not take the tray");
        return false;
    }
    return true;
}

void RealDesktop::stopTrayHost() {
    // Makes repeated calls harmless: the destructor calls this again even if a test has already
    // stopped the host.
    if (!trayHost_ || trayHost_->state() == QProcess::NotRunning) return;
    trayHost_->terminate();
    // A host that ignores the polite request for 3 seconds is killed. The second wait then
    // collects it, or returns at once if it had already ended.
    if (!trayHost_->waitForFinished(3000)) trayHost_->kill();
    trayHost_->waitForFinished(3000);
    // The tray's selection goes with it: the next program started sees no tray.
    if (display_) {
        const Atom selection = XInternAtom(display_, "_NET_SYSTEM_TRAY_S0", False);
        tavo::test::waitUntil([&] { return XGetSelectionOwner(display_, selection) == None; }, 5s);
    }
}

bool RealDesktop::setAccessibility(bool enabled) {
    // With --print-reply, dbus-send waits for the answer, so its exit code tells whether the
    // property was really set. For enabled = true the last argument becomes variant:boolean:true.
    const auto result = tavo::test::runProcess(
        QStringLiteral("dbus-send"),
        {QStringLiteral("--session"), QStringLiteral("--print-reply"), QStringLiteral("--dest=org.a11y.Bus"),
         QStringLiteral("/org/a11y/bus"), QStringLiteral("org.freedesktop.DBus.Properties.Set"),
         QStringLiteral("string:org.a11y.Status"), QStringLiteral("string:IsEnabled"),
         QStringLiteral("variant:boolean:") + (enabled ? QStringLiteral("true") : QStringLiteral("false"))},
        {}, 10s);
    return result.exitCode == 0;
}

QString RealDesktop::activeWindowClass() {
    if (!display_) return {};
    const Atom property = XInternAtom(display_, "_NET_ACTIVE_WINDOW", False);
    Atom type = None;
    int format = 0;
    unsigned long count = 0, after = 0;
    unsigned char* data = nullptr;
    if (XGetWindowProperty(display_, DefaultRootWindow(display_), property, 0, 1, False, XA_WINDOW, &type, &format,
                           &count, &after, &data) != Success ||
        !data)
        return {};
    // Xlib hands back 32-bit property items as longs, which is why the data can be read as a
    // Window. A missing property or one of another type gives a count of 0 and so None.
    const Window window = count == 1 ? *reinterpret_cast<Window*>(data) : None;
    XFree(data);
    if (window == None) return {};
    XClassHint hint{};
    if (!XGetClassHint(display_, window, &hint)) return {};
    const QString result = QString::fromLocal8Bit(hint.res_class).toLower();
    // XGetClassHint allocates both strings, so both are freed although only the class is used;
    // result already holds its own copy.
    XFree(hint.res_name);
    XFree(hint.res_class);
    return result;
}

QString RealDesktop::activeWindowTitle() {
    if (!display_) return {};
    const Atom property = XInternAtom(display_, "_NET_ACTIVE_WINDOW", False);
    Atom type = None;
    int format = 0;
    unsigned long count = 0, after = 0;
    unsigned char* data = nullptr;
    if (XGetWindowProperty(display_, DefaultRootWindow(display_), property, 0, 1, False, XA_WINDOW, &type, &format,
                           &count, &after, &data) != Success ||
        !data)
        return {};
    // Same reading of the active window as in activeWindowClass(); a change to one probably
    // belongs in the other.
    const Window window = count == 1 ? *reinterpret_cast<Window*>(data) : None;
    XFree(data);
    return window == None ? QString() : titleOf(display_, window);
}

QString RealDesktop::focusedWindowTitle() {
    if (!display_) return {};
    Window window = None;
    int revert = 0;
    // Focus can also be None or PointerRoot, which are special values and not windows, so the walk
    // below stops on them. From a real window it climbs towards the root and takes the first
    // non-empty title: an untitled input child inside a window titled "Editor" gives "Editor".
    XGetInputFocus(display_, &window, &revert);
    // The focus may sit on a child of the top-level window; the title is the top-level's.
    while (window != None && window != PointerRoot && window != DefaultRootWindow(display_)) {
        const QString title = titleOf(display_, window);
        if (!title.isEmpty()) return title;
        Window root = None, parent = None;
        Window* children = nullptr;
        unsigned int count = 0;
        // Fails when the window has gone in the meantime; parent would then be unusable, so the
        // walk ends with no title.
        if (!XQueryTree(display_, window, &root, &parent, &children, &count)) return {};
        // Only the parent is needed, but Xlib allocates the child list as well.
        if (children) XFree(children);
        window = parent;
    }
    return {};
}

bool RealDesktop::waitForActiveWindow(const QString& windowClass, std::chrono::milliseconds timeout) {
    // The comparison is exact and activeWindowClass() returns lower case, so windowClass must be
    // lower case too: "editor" can match a window of class "Editor", while "Editor" runs into the
    // timeout. An empty windowClass matches when no window is active.
    return tavo::test::waitUntil([&] { return activeWindowClass() == windowClass; }, timeout);
}

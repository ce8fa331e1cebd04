/*
 * Lets a test see and drive the X display from outside the toolkit. One half asks on demand: it
 * walks the window tree for a menu or a title, sends mouse input through XTest and copies the root
 * window's pixels into an image. The other half listens: it selects events on the root, and a
 * client thread turns map notifications into a list that the test's thread reads under a mutex.
 * Without a display, searches find nothing and the list stays empty.
 */
#include "X11Probe.h"

#include "support/TestSupport.h"

#include <QDir>

#include <vector>

#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/extensions/XTest.h>

namespace {

// Windows come and go while they are looked at; a vanished one is simply skipped.
int ignoreErrors(Display*, XErrorEvent*) { return 0; }

} // namespace

// Xlib keeps one error handler for the whole process, and its default one ends the program. With
// this one a request on a vanished window just returns zero, which the searches below test for.
X11Probe::X11Probe() : display_(XOpenDisplay(nullptr)) { XSetErrorHandler(ignoreErrors); }

X11Probe::~X11Probe() {
    if (display_) XCloseDisplay(display_);
}

std::optional<QRect> X11Probe::popupMenu() {
    if (!display_) return std::nullopt;
    // Menus bypass the window manager (override-redirect); Qt does not always type them as
    // menus, so the largest such window on screen is taken.
    Window root = 0;
    Window parent = 0;
    Window* children = nullptr;
    unsigned int count = 0;
    if (!XQueryTree(display_, DefaultRootWindow(display_), &root, &parent, &children, &count)) return std::nullopt;
    std::optional<QRect> found;
    for (unsigned int i = 0; i < count; ++i) {
        XWindowAttributes attributes{};
        if (!XGetWindowAttributes(display_, children[i], &attributes) || attributes.map_state != IsViewable ||
            !attributes.override_redirect)
            continue;
        const QRect rect(attributes.x, attributes.y, attributes.width, attributes.height);
        // The height limit leaves out low override-redirect windows such as tooltips. Among the
        // rest the area decides: 200 × 300 (60000) wins over 400 × 120 (48000).
        if (rect.height() > 100 && (!found || rect.height() * rect.width() > found->height() * found->width()))
            found = rect;
    }
    if (children) XFree(children);
    return found;
}

std::optional<QRect> X11Probe::windowTitled(const QString& title) {
    if (!display_) return std::nullopt;
    const Window root = DefaultRootWindow(display_);
    // A window manager puts each window into a frame of its own: the search goes down the tree.
    std::vector<Window> pending{root};
    // Breadth first from the root, so outer windows are looked at before those inside them. A
    // window that isn't viewable is dropped together with its subtree.
    while (!pending.empty()) {
        const Window window = pending.front();
        pending.erase(pending.begin());
        XWindowAttributes attributes{};
        if (window != root &&
            (!XGetWindowAttributes(display_, window, &attributes) || attributes.map_state != IsViewable))
            continue;
        char* name = nullptr;
        if (window != root && XFetchName(display_, window, &name) && name) {
            const bool matches = QString::fromLocal8Bit(name) == title;
            XFree(name);
            int x = 0, y = 0;
            Window child = 0;
            // The attributes give a position relative to the parent, which may be a frame.
            // Translating the window's own origin gives screen coordinates: at (5, 25) inside a
            // borderless frame at (100, 100) it is (105, 125).
            if (matches && XTranslateCoordinates(display_, window, root, 0, 0, &x, &y, &child))
                return QRect(x, y, attributes.width, attributes.height);
        }
        Window parent = 0, top = 0;
        Window* children = nullptr;
        unsigned int count = 0;
        if (XQueryTree(display_, window, &top, &parent, &children, &count)) {
            pending.insert(pending.end(), children, children + count);
            if (children) XFree(children);
        }
    }
    return std::nullopt;
}

void X11Probe::click(QPoint at, int button) {
    if (!display_) return;
    XTestFakeMotionEvent(display_, -1, at.x(), at.y(), CurrentTime);
    XTestFakeButtonEvent(display_, static_cast<unsigned int>(button), True, CurrentTime);
    XTestFakeButtonEvent(display_, static_cast<unsigned int>(button), False, CurrentTime);
    // Xlib buffers requests; this sends them and waits until the server has processed them.
    XSync(display_, False);
}

QImage X11Probe::screenshot() {
    if (!display_) return {};
    const Window root = DefaultRootWindow(display_);
    XWindowAttributes attributes{};
    XGetWindowAttributes(display_, root, &attributes);
    XImage* image = XGetImage(display_, root, 0, 0, static_cast<unsigned int>(attributes.width),
                              static_cast<unsigned int>(attributes.height), AllPlanes, ZPixmap);
    if (!image) return {};
    QImage picture(attributes.width, attributes.height, QImage::Format_RGB32);
    for (int y = 0; y < attributes.height; ++y) {
        // Keeps the low 24 bits and sets the top byte opaque: 0x00336699 becomes 0xff336699.
        auto* line = reinterpret_cast<QRgb*>(picture.scanLine(y));
        for (int x = 0; x < attributes.width; ++x)
            line[x] = 0xff000000u | (XGetPixel(image, x, y) & 0xffffffu);
    }
    XDestroyImage(image);
    return picture;
}

QString X11Probe::saveScreenshot(const QString& name) {
    QString folder = qEnvironmentVariable("TAVO_ARTIFACTS_DIR");
    if (folder.isEmpty()) folder = tavo::test::scratchRoot();
    QDir().mkpath(folder);
    const QString path = folder + QLatin1Char('/') + name + QStringLiteral(".png");
    screenshot().save(path);
    return path;
}

MappedWindows::MappedWindows() {
    if (!client_.display()) return;
    XSetErrorHandler(ignoreErrors);
    // A window made at the top learns its map from its parent's notifications; one that a
    // window manager moves into a frame, from its own, asked for as soon as it is made.
    XSelectInput(client_.display(), DefaultRootWindow(client_.display()), SubstructureNotifyMask);
    // Once this returns the server has the selection, so windows made afterwards are reported.
    // Events that come before the thread starts wait in the queue.
    XSync(client_.display(), False);
    client_.start([this](Display* display, const XEvent& event) { handle(display, event); });
}

// Runs on the client's thread.
void MappedWindows::handle(Display* display, const XEvent& event) {
    if (event.type == CreateNotify) {
        XSelectInput(display, event.xcreatewindow.window, StructureNotifyMask);
        XFlush(display);
        return;
    }
    // A top-level window's map reaches both the root and the window itself: count it once.
    if (event.type != MapNotify ||
        (event.xmap.event != event.xmap.window && event.xmap.event != DefaultRootWindow(display)))
        return;
    // The root's copy counts only for a window this client hasn't selected events on, such as one
    // made before the watch began.
    if (event.xmap.event == DefaultRootWindow(display)) {
        XWindowAttributes attributes{};
        // Its own notification follows when it asked for one.
        if (XGetWindowAttributes(display, event.xmap.window, &attributes) &&
            (attributes.your_event_mask & StructureNotifyMask))
            return;
    }
    Mapped mapped;
    char* name = nullptr;
    if (XFetchName(display, event.xmap.window, &name) && name) mapped.title = QString::fromLocal8Bit(name);
    if (name) XFree(name);
    XWindowAttributes attributes{};
    if (XGetWindowAttributes(display, event.xmap.window, &attributes))
        mapped.geometry = QRect(attributes.x, attributes.y, attributes.width, attributes.height);
    // Held only for the append, after the X calls are done; an untitled window is stored with an
    // empty title.
    std::lock_guard lock(mutex_);
    windows_.push_back(mapped);
}

std::vector<MappedWindows::Mapped> MappedWindows::windows() const {
    std::lock_guard lock(mutex_);
    return windows_;
}

QStringList MappedWindows::titles() const {
    QStringList titles;
    // Iterates over a copy, so the mutex is already free here.
    for (const Mapped& window : windows())
        titles.append(window.title);
    return titles;
}

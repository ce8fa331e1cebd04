#pragma once

#include <atomic>
#include <functional>
#include <thread>

struct _XDisplay;
union _XEvent;

// An X client of a test's own: a connection of its own, and a thread that hands each event to a
// handler until the client goes. Stand-ins for desktop services (a tray, a clipboard manager) are
// such clients. Declare it last in its owner, so the thread stops before the members the handler
// uses go.
class XClientThread {
public:
    using Handler = std::function<void(_XDisplay*, const _XEvent&)>;

    // Opens the display named by DISPLAY; display() is null when that fails.
    XClientThread();
    ~XClientThread();
    XClientThread(const XClientThread&) = delete;
    XClientThread& operator=(const XClientThread&) = delete;

    _XDisplay* display() const { return display_; }
    // Starts handing events over; call once, after the owner has set up its windows.
    void start(Handler handler);

private:
    void run();

    _XDisplay* display_ = nullptr;
    Handler handler_;
    std::atomic<bool> stop_ = false;
    std::thread thread_;
};

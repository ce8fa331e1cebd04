#pragma once

#include <QProcess>
#include <QString>
#include <QStringList>

#include <memory>
#include <optional>

struct _XDisplay;

// The desktop a user has around the test's X server: a window manager (openbox) that gives the
// focus to new windows and says which one is active, and the desktop-wide accessibility switch.
// A connection of the test's own.
class RealDesktop {
public:
    RealDesktop();
    ~RealDesktop();
    RealDesktop(const RealDesktop&) = delete;
    RealDesktop& operator=(const RealDesktop&) = delete;

    static bool hasProgram(const QString& program);
    // Starts openbox unless a window manager already runs; false with the reason in error().
    bool startWindowManager();
    QString error() const { return error_; }

    // The desktop's accessibility switch (org.a11y.Status.IsEnabled), as screen readers set it.
    static bool setAccessibility(bool enabled);

    // A tray host (trayer) at the top of the screen, as a panel shows one; false with the reason in
    // error(). It ends with this object, or with stopTrayHost().
    bool startTrayHost();
    void stopTrayHost();

    // The lower-case WM_CLASS class of the active window; empty when none.
    QString activeWindowClass();
    // The titles of the window the window manager calls active and of the window that has the
    // keyboard focus (the top-level window around it); empty when none.
    QString activeWindowTitle();
    QString focusedWindowTitle();
    // Waits until a window of that class is active.
    bool waitForActiveWindow(const QString& windowClass, std::chrono::milliseconds timeout);

private:
    _XDisplay* display_ = nullptr;
    std::unique_ptr<QProcess> windowManager_;
    std::unique_ptr<QProcess> trayHost_;
    QString error_;
};

#pragma once

#include "platform/FrontmostApplication.h"
#include "platform/x11/DesktopEntryLookup.h"
#include "platform/x11/X11Display.h"

#include <memory>
#include <mutex>

namespace tavo {

// The focused window from the window manager's _NET_ACTIVE_WINDOW (or, without a window
// manager, the X input focus), with its _NET_WM_PID, WM_CLASS and desktop entry.
class X11FrontmostApplication : public FrontmostApplication {
public:
    std::optional<FrontmostWindow> current() override;

private:
    unsigned long focusedWindow();
    unsigned long keyboardFocus();
    unsigned long clientWindow(unsigned long window);
    FrontmostWindow describe(unsigned long window);

    std::mutex mutex_;
    std::unique_ptr<X11Display> display_;
    bool triedToOpen_ = false;
    DesktopEntryLookup desktopEntries_;
};

} // namespace tavo

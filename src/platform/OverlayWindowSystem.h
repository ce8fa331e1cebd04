#pragma once

#include <QtGlobal>

namespace tavo {

// What the listening overlay asks of the desktop's window system. Main thread only.
class OverlayWindowSystem {
public:
    virtual ~OverlayWindowSystem() = default;
    // Asks the window manager to show the (not yet mapped) window `window` (its native id) on
    // every desktop and to keep it out of taskbars, pagers and window switching.
    virtual void keepOnEveryDesktop(quintptr window) = 0;
    // Whether translucent windows are blended with what lies behind them.
    virtual bool blendsTranslucentWindows() = 0;
    // Whether the user asked the desktop for less motion.
    virtual bool prefersReducedMotion() = 0;
};

} // namespace tavo

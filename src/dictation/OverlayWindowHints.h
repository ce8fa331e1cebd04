#pragma once

class QWidget;

namespace tavo::OverlayWindowHints {

// Asks the window manager to show the (not yet mapped) window on every desktop and to keep it
// out of taskbars, pagers and window switching. Off X11 there is nothing to ask.
void applyBeforeShowing(QWidget* window);

// Whether translucent windows are blended with what lies behind them: on X11 only while a
// compositing manager runs; other platforms always blend.
bool blendsTranslucentWindows();

} // namespace tavo::OverlayWindowHints

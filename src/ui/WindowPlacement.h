#pragma once

class QWidget;

namespace tavo::WindowPlacement {

// Moves the window's frame to the centre of the free area of its screen (the primary one when
// it has none yet).
void centre(QWidget& window);
// Shows the window in front and active.
void bringToFront(QWidget& window);
// Centres the window, then brings it to the front.
void showCentred(QWidget& window);

} // namespace tavo::WindowPlacement

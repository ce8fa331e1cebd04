/*
 * Centres a window's outer frame on its screen and brings windows to the front. showCentred moves
 * the window before showing it, so it does not appear elsewhere first; without a screen, centre
 * leaves it where it is.
 */
#include "ui/WindowPlacement.h"

#include <QGuiApplication>
#include <QScreen>
#include <QWidget>

namespace tavo::WindowPlacement {

void centre(QWidget& window) {
    const QScreen* screen = window.screen() ? window.screen() : QGuiApplication::primaryScreen();
    if (!screen) return;
    QRect frame = window.frameGeometry();
    frame.moveCenter(screen->availableGeometry().center());
    window.move(frame.topLeft());
}

void bringToFront(QWidget& window) {
    window.show();
    window.raise();
    window.activateWindow();
}

void showCentred(QWidget& window) {
    centre(window);
    bringToFront(window);
}

} // namespace tavo::WindowPlacement

#include "app/ActivationPolicy.h"

#include <QApplication>
#include <QWidget>

namespace tavo {

bool TrayApplicationActivation::setPolicy(ActivationPolicy policy) {
    // Closing the last window never ends Tavo: the tray, the shortcut and a second launch
    // bring it back. Quitting is the menu's "Quit Tavo" (or a termination signal).
    QApplication::setQuitOnLastWindowClosed(false);
    policy_ = policy;
    return true;
}

void TrayApplicationActivation::activate(QWidget* window) {
    if (!window) return;
    if (window->isMinimized()) window->showNormal();
    window->raise();
    window->activateWindow();
}

} // namespace tavo

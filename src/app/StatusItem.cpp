/*
 * Puts the tray icon up and opens the status menu at the pointer. The constructor sets icon,
 * tooltip and menu before showing the icon; afterwards a plain click goes through popUpMenu, which
 * other code may also call directly. The menu is not owned and must outlive this object.
 */
#include "app/StatusItem.h"

#include "ui/BundleResources.h"

#include <QCursor>
#include <QMenu>
#include <QPixmap>

namespace tavo {

QIcon StatusItem::menuBarIcon() {
    const QImage image = BundleResources::image(QStringLiteral("MenuBarIcon"));
    return image.isNull() ? QIcon() : QIcon(QPixmap::fromImage(image));
}

StatusItem::StatusItem(QMenu* menu, QObject* parent) : QObject(parent), menu_(menu) {
    tray_.setIcon(menuBarIcon());
    tray_.setToolTip(QStringLiteral("Tavo"));
    tray_.setContextMenu(menu_);
    // A left click opens the same menu, as a menu-bar item would.
    connect(&tray_, &QSystemTrayIcon::activated, this, [this](QSystemTrayIcon::ActivationReason reason) {
        if (reason == QSystemTrayIcon::Trigger) popUpMenu();
    });
    tray_.show();
}

void StatusItem::popUpMenu() {
    // A repeated request leaves an open menu where it is.
    if (menu_->isVisible()) return;
    menu_->popup(QCursor::pos());
    menu_->activateWindow();
}

} // namespace tavo

#pragma once

#include <QObject>
#include <QSystemTrayIcon>

class QMenu;

namespace tavo {

// Tavo's icon in the desktop's system tray, opening the status menu on either click. Desktops
// without a tray (stock GNOME) show nothing; the icon appears when a tray turns up later.
class StatusItem : public QObject {
public:
    explicit StatusItem(QMenu* menu, QObject* parent = nullptr);

    // Opens the menu under the pointer: the way to it when there is no tray.
    void popUpMenu();

    // "MenuBarIcon" from the program's resources, in colour; empty when missing.
    static QIcon menuBarIcon();

private:
    QMenu* menu_;
    QSystemTrayIcon tray_;
};

} // namespace tavo

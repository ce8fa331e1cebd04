#pragma once

class QMenuBar;
class QObject;

namespace tavo::ApplicationMenu {

// Builds the application's main menu ("Tavo", "Edit", "Window"). Linux desktops have no
// global menu bar: the menu is an application-owned object whose actions windows add.
void install();
QMenuBar* mainMenu();
// Points "Settings…" at `target`, which must have an invokable openSettings(); a menu built
// later takes it too. Changes no item of a menu that is not as install() built it.
void setSettingsTarget(QObject* target);

} // namespace tavo::ApplicationMenu

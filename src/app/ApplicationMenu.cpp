#include "app/ApplicationMenu.h"

#include <QAction>
#include <QApplication>
#include <QMenu>
#include <QMenuBar>
#include <QPointer>
#include <QWidget>

namespace tavo::ApplicationMenu {
namespace {

QPointer<QMenuBar>& storedMenu() {
    static QPointer<QMenuBar> menu;
    return menu;
}

QPointer<QObject>& settingsTarget() {
    static QPointer<QObject> target;
    return target;
}

// Edit commands go to the focused widget, as a first responder would take them; a widget that
// has no such command lets the key pass unanswered.
void sendToFocus(const char* slot) {
    QWidget* focus = QApplication::focusWidget();
    if (!focus || focus->metaObject()->indexOfMethod(QByteArray(slot) + "()") < 0) return;
    QMetaObject::invokeMethod(focus, slot);
}

// A menu bar that is never shown delivers no key equivalents, and this desktop shows none: every
// window of the application carries the commands with keys itself from the moment it is shown, so
// Ctrl+A and the others reach the focused widget in whichever window the user types, and Ctrl+,
// and Ctrl+Q open Settings and quit from any of them. A field that answers a key itself (a text
// field selecting all its text) still takes it first.
class CommandsInEveryWindow : public QObject {
public:
    CommandsInEveryWindow(const QList<QAction*>& commands, QObject* parent) : QObject(parent) {
        for (QAction* command : commands)
            commands_ << command;
        for (QWidget* window : QApplication::topLevelWidgets())
            if (window->isVisible()) carry(window);
        qApp->installEventFilter(this);
    }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (event->type() == QEvent::Show && watched->isWidgetType()) carry(static_cast<QWidget*>(watched));
        return false;
    }

private:
    void carry(QWidget* window) {
        if (!window->isWindow() || qobject_cast<QMenuBar*>(window)) return;
        // Pop-ups (the menus themselves among them), tool tips and the like take no commands.
        if (window->windowType() != Qt::Window && window->windowType() != Qt::Dialog) return;
        for (const QPointer<QAction>& item : commands_)
            if (item && !item->shortcut().isEmpty() && !window->actions().contains(item)) window->addAction(item);
    }

    QList<QPointer<QAction>> commands_;
};

QAction* add(QMenu* menu, const QString& title, const QKeySequence& key, std::function<void()> action) {
    QAction* item = menu->addAction(title);
    if (!key.isEmpty()) item->setShortcut(key);
    QObject::connect(item, &QAction::triggered, item, [action = std::move(action)] { action(); });
    return item;
}

void forEachWindow(const std::function<void(QWidget*)>& work) {
    for (QWidget* window : QApplication::topLevelWidgets()) {
        if (window->isWindow() && !window->inherits("QMenu") && !window->inherits("QMenuBar")) work(window);
    }
}

} // namespace

void install() {
    auto* bar = new QMenuBar;
    bar->setObjectName(QStringLiteral("tavo.menu.main"));

    QMenu* app = bar->addMenu(QStringLiteral("Tavo"));
    add(app, QStringLiteral("About Tavo"), {}, [] { QApplication::aboutQt(); });
    app->addSeparator();
    QAction* settings = add(app, QStringLiteral("Settings…"), QKeySequence(QStringLiteral("Ctrl+,")), [] {
        if (QObject* target = settingsTarget()) QMetaObject::invokeMethod(target, "openSettings");
    });
    // A target named before the menu was built (a normal start builds it once the tray is up).
    settings->setEnabled(settingsTarget() != nullptr);
    app->addSeparator();
    QMenu* services = app->addMenu(QStringLiteral("Services"));
    services->setEnabled(false);
    app->addSeparator();
    add(app, QStringLiteral("Hide Tavo"), QKeySequence(QStringLiteral("Ctrl+H")),
        [] { forEachWindow([](QWidget* w) { w->hide(); }); });
    // Another application's windows are not ours to hide on an X11 desktop.
    add(app, QStringLiteral("Hide Others"), QKeySequence(QStringLiteral("Ctrl+Alt+H")), [] {})->setEnabled(false);
    add(app, QStringLiteral("Show All"), {}, [] {});
    app->addSeparator();
    QAction* quit =
        add(app, QStringLiteral("Quit Tavo"), QKeySequence(QStringLiteral("Ctrl+Q")), [] { QApplication::quit(); });

    QMenu* edit = bar->addMenu(QStringLiteral("Edit"));
    add(edit, QStringLiteral("Undo"), QKeySequence(QStringLiteral("Ctrl+Z")), [] { sendToFocus("undo"); });
    add(edit, QStringLiteral("Redo"), QKeySequence(QStringLiteral("Ctrl+Shift+Z")), [] { sendToFocus("redo"); });
    edit->addSeparator();
    add(edit, QStringLiteral("Cut"), QKeySequence(QStringLiteral("Ctrl+X")), [] { sendToFocus("cut"); });
    add(edit, QStringLiteral("Copy"), QKeySequence(QStringLiteral("Ctrl+C")), [] { sendToFocus("copy"); });
    add(edit, QStringLiteral("Paste"), QKeySequence(QStringLiteral("Ctrl+V")), [] { sendToFocus("paste"); });
    add(edit, QStringLiteral("Select All"), QKeySequence(QStringLiteral("Ctrl+A")), [] { sendToFocus("selectAll"); });

    // Hiding every window is left to the menu: a key pressed by mistake would leave a desktop
    // without a tray nothing to come back to.
    new CommandsInEveryWindow(QList<QAction*>{settings, quit} + edit->actions(), bar);

    QMenu* window = bar->addMenu(QStringLiteral("Window"));
    add(window, QStringLiteral("Minimize"), QKeySequence(QStringLiteral("Ctrl+M")), [] {
        if (QWidget* active = QApplication::activeWindow()) active->showMinimized();
    });
    add(window, QStringLiteral("Zoom"), {}, [] {
        if (QWidget* active = QApplication::activeWindow())
            active->isMaximized() ? active->showNormal() : active->showMaximized();
    });
    window->addSeparator();
    add(window, QStringLiteral("Bring All to Front"), {}, [] {
        forEachWindow([](QWidget* w) {
            if (w->isVisible()) w->raise();
        });
    });

    if (QMenuBar* old = storedMenu()) old->deleteLater();
    storedMenu() = bar;
    QObject::connect(qApp, &QCoreApplication::aboutToQuit, bar, [bar] { bar->deleteLater(); });
}

QMenuBar* mainMenu() { return storedMenu(); }

void setSettingsTarget(QObject* target) {
    settingsTarget() = target;
    QMenuBar* bar = storedMenu();
    if (!bar || bar->actions().isEmpty()) return;
    QMenu* app = bar->actions().first()->menu();
    if (!app) return;
    for (QAction* item : app->actions()) {
        if (item->text() == QStringLiteral("Settings…")) {
            item->setEnabled(target != nullptr);
            return;
        }
    }
}

} // namespace tavo::ApplicationMenu

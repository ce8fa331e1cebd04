/*
 * Asks the desktop's file manager over D-Bus to show a file, and reports the outcome through
 * `done` from the event loop, not from within `reveal`.
 */
#include "platform/dbus/FreedesktopFileManager.h"

#include <QCoreApplication>
#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusPendingCallWatcher>
#include <QStringList>
#include <QTimer>
#include <QUrl>

#include <utility>

namespace tavo {

void FreedesktopFileManager::reveal(const QString& path, std::function<void(bool shown)> done) {
    QDBusConnection bus = QDBusConnection::sessionBus();
    if (!bus.isConnected()) {
        // Answered from the loop all the same, as every other answer is.
        QTimer::singleShot(0, QCoreApplication::instance(), [done = std::move(done)] {
            if (done) done(false);
        });
        return;
    }
    QDBusMessage call = QDBusMessage::createMethodCall(
        QStringLiteral("org.freedesktop.FileManager1"), QStringLiteral("/org/freedesktop/FileManager1"),
        QStringLiteral("org.freedesktop.FileManager1"), QStringLiteral("ShowItems"));
    call << QStringList{QUrl::fromLocalFile(path).toString()} << QString();
    // No answer within 5000 ms finishes the call as an error, so `done` gets false. The
    // application owns the watcher and the callback captures no `this`, so the answer does not
    // depend on this object's lifetime.
    auto* watcher = new QDBusPendingCallWatcher(bus.asyncCall(call, 5000), QCoreApplication::instance());
    QObject::connect(watcher, &QDBusPendingCallWatcher::finished, watcher,
                     [done = std::move(done)](QDBusPendingCallWatcher* answered) {
                         // Deferred, because the watcher is still emitting the signal that runs
                         // this callback.
                         answered->deleteLater();
                         if (done) done(!answered->isError());
                     });
}

} // namespace tavo

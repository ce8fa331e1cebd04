#include "core/NotificationCenter.h"

#include "core/MainThread.h"

namespace tavo {

NotificationCenter& NotificationCenter::shared() {
    static NotificationCenter center;
    // Made by a worker (a setting read off the main thread), it would deliver its notices to a
    // thread without an event loop: they would never arrive.
    static const bool onMainThread = [] {
        if (auto* app = QCoreApplication::instance()) center.moveToThread(app->thread());
        return true;
    }();
    (void)onMainThread;
    return center;
}

void NotificationCenter::post(const QString& name, QObject* object) { Q_EMIT posted(name, object); }

void NotificationCenter::postUserNotice(const QString& text) {
    if (!QCoreApplication::instance()) return;
    postToMain(this, [this, text] { Q_EMIT userNotice(text); });
}

QMetaObject::Connection NotificationCenter::observe(const QString& name, QObject* context,
                                                    std::function<void(QObject*)> handler) {
    return connect(this, &NotificationCenter::posted, context,
                   [name, handler = std::move(handler)](const QString& posted, QObject* object) {
                       if (posted == name) handler(object);
                   });
}

} // namespace tavo

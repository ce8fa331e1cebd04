#pragma once

#include <QCoreApplication>
#include <QMetaObject>
#include <QObject>
#include <QPointer>
#include <QThread>

#include <utility>

namespace tavo {

// Runs `work` on the thread of `context` (the main thread for every controller and store),
// later, through its event loop. Nothing runs if `context` is gone by then, so a
// hand-back holds its target weakly.
template <typename F> void postToMain(QObject* context, F&& work) {
    QMetaObject::invokeMethod(context, std::forward<F>(work), Qt::QueuedConnection);
}

template <typename F> void postToMain(F&& work) {
    QMetaObject::invokeMethod(QCoreApplication::instance(), std::forward<F>(work), Qt::QueuedConnection);
}

inline bool isMainThread() {
    auto* app = QCoreApplication::instance();
    return app && QThread::currentThread() == app->thread();
}

} // namespace tavo

#pragma once

#include <QCoreApplication>
#include <QMetaObject>
#include <QObject>
#include <QPointer>
#include <QThread>

#include <utility>

#if defined(__SANITIZE_THREAD__)
#include <sanitizer/tsan_interface.h>

#include <memory>

// Dynamic annotations, provided by ThreadSanitizer's runtime.
extern "C" void AnnotateIgnoreWritesBegin(const char* file, int line);
extern "C" void AnnotateIgnoreWritesEnd(const char* file, int line);
#endif

namespace tavo {

// Runs `work` on the thread of `context` (the main thread for every controller and store),
// later, through its event loop. Nothing runs if `context` is gone by then, so a
// hand-back holds its target weakly.
template <typename F> void postToMain(QObject* context, F&& work) {
#if defined(__SANITIZE_THREAD__)
    // Qt hands the call over under locks of its own that ThreadSanitizer cannot see (Qt is built
    // without it), so it is told: what the poster did before posting happens before the work.
    // Qt's copy of the call is made out of the sanitizer's sight, as Qt's own memory is, so the
    // receiving thread reading that copy is no race.
    auto handover = std::make_shared<char>();
    __tsan_release(handover.get());
    AnnotateIgnoreWritesBegin(__FILE__, __LINE__);
    QMetaObject::invokeMethod(
        context,
        [handover, work = std::forward<F>(work)]() mutable {
            __tsan_acquire(handover.get());
            work();
        },
        Qt::QueuedConnection);
    AnnotateIgnoreWritesEnd(__FILE__, __LINE__);
#else
    QMetaObject::invokeMethod(context, std::forward<F>(work), Qt::QueuedConnection);
#endif
}

template <typename F> void postToMain(F&& work) { postToMain(QCoreApplication::instance(), std::forward<F>(work)); }

inline bool isMainThread() {
    auto* app = QCoreApplication::instance();
    return app && QThread::currentThread() == app->thread();
}

} // namespace tavo

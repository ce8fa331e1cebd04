// Races of the kind the threading rules forbid, planted for ThreadSanitizer to find: a serial
// queue's task and the main thread touch one value with nothing ordering them. The main thread's
// side runs from Qt's event loop, as every slot, timer and posted result does, so a suppression
// that matched Qt's frames anywhere in a report would hide it. scripts/test-sanitized.sh thread
// runs each case and fails unless the sanitizer reports it, and fails if it reports the ordered
// hand-over, which must stay quiet.
//   tavo_planted_race timer    a timer's lambda against a task it queued
//   tavo_planted_race posted   a result posted back with postToMain against the task that posted it
//   tavo_planted_race ordered  a result made before it was posted back: no race
#include "core/MainThread.h"
#include "core/SerialQueue.h"

#include <QCoreApplication>
#include <QThread>
#include <QTimer>

#include <atomic>
#include <cstdio>
#include <cstring>
#include <vector>

using namespace tavo;

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    const char* kind = argc > 1 ? argv[1] : "";
    const bool timer = std::strcmp(kind, "timer") == 0;
    const bool posted = std::strcmp(kind, "posted") == 0;
    if (!timer && !posted && std::strcmp(kind, "ordered") != 0) {
        std::fprintf(stderr, "usage: tavo_planted_race timer|posted|ordered\n");
        return 2;
    }
    SerialQueue queue(QStringLiteral("tavo.planted"));
    int shared = 0;
    // Relaxed: it says when the task ran, and orders nothing.
    std::atomic<bool> ran{false};
    QObject context;
    QTimer::singleShot(0, &context, [&] {
        if (timer) {
            queue.async([&] {
                shared += 1;
                ran.store(true, std::memory_order_relaxed);
            });
            while (!ran.load(std::memory_order_relaxed))
                QThread::yieldCurrentThread();
            // After the task ran: nothing orders this against it.
            shared += 2;
            app.quit();
            return;
        }
        queue.async([&] {
            if (!posted) shared += 1;
            std::vector<int> result(64, shared);
            postToMain(&context, [&, result = std::move(result)] {
                std::printf("main thread reads %d and %d\n", shared, result.back());
                app.quit();
            });
            // After the result was posted: nothing orders this against what the main thread reads.
            if (posted) shared += 1;
        });
    });
    app.exec();
    return 0;
}

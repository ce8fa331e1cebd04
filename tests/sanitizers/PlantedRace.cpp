// Races of the kind the threading rules forbid, planted for ThreadSanitizer to find: a serial
// queue's task and the main thread touch one value with nothing ordering them. The main thread's
// side runs from Qt's event loop, as every slot, timer and posted result does, so a suppression
// that matched Qt's frames anywhere in a report would hide it. scripts/test-sanitized.sh thread
// runs each case and fails unless the sanitizer reports it.
//   tavo_planted_race timer    a timer's lambda against a task it queued
//   tavo_planted_race posted   a result posted back with postToMain against the task that posted it
#include "core/MainThread.h"
#include "core/SerialQueue.h"

#include <QCoreApplication>
#include <QTimer>

#include <cstdio>
#include <cstring>

using namespace tavo;

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    const char* kind = argc > 1 ? argv[1] : "";
    if (std::strcmp(kind, "timer") != 0 && std::strcmp(kind, "posted") != 0) {
        std::fprintf(stderr, "usage: tavo_planted_race timer|posted\n");
        return 2;
    }
    SerialQueue queue(QStringLiteral("tavo.planted"));
    int shared = 0;
    QObject context;
    QTimer::singleShot(0, &context, [&] {
        if (std::strcmp(kind, "timer") == 0) {
            queue.async([&] { shared += 1; });
            // After the task was queued: nothing orders this against it.
            shared += 2;
            queue.sync();
            app.quit();
            return;
        }
        queue.async([&] {
            postToMain(&context, [&] {
                std::printf("main thread reads %d\n", shared);
                app.quit();
            });
            // After the result was posted: nothing orders this against what the main thread reads.
            shared += 1;
        });
    });
    app.exec();
    return 0;
}

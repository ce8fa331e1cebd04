/*
 * The worker posts the loop's exit as its last step; joining it before the return makes its status
 * readable here.
 */
#include "app/MainLoopTask.h"

#include "core/MainThread.h"

#include <QCoreApplication>

#include <thread>

namespace tavo {

int runWhileMainLoopTurns(const std::function<int()>& work) {
    int status = 1;
    std::thread worker([&] {
        status = work();
        postToMain([] { QCoreApplication::exit(0); });
    });
    QCoreApplication::exec();
    worker.join();
    return status;
}

} // namespace tavo

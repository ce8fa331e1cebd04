/*
 * Creates files that block a reader or never end, and ends the whole process when the code under
 * test gets stuck on one. finishesWithin runs the work on a second thread and watches time and
 * memory from the caller's; Deadline leaves the work on the caller's thread and watches only time
 * from a second one. Both exit the process because a blocked thread cannot be stopped from
 * outside.
 */
#include "support/HostileFiles.h"

#include <QFile>

#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <mutex>
#include <thread>

#include <sys/stat.h>
#include <unistd.h>

namespace tavo::test {

const char* nameOf(HostileFile kind) {
    switch (kind) {
    case HostileFile::fifo: return "a pipe";
    case HostileFile::linkToDevZero: return "a link to /dev/zero";
    }
    return "?";
}

bool putHostileFile(const QString& path, HostileFile kind) {
    // mkfifo and symlink both fail on a path that exists, so an old entry is removed first.
    const QByteArray native = QFile::encodeName(path);
    ::unlink(native.constData());
    switch (kind) {
    case HostileFile::fifo: return ::mkfifo(native.constData(), 0600) == 0;
    case HostileFile::linkToDevZero: return ::symlink("/dev/zero", native.constData()) == 0;
    }
    return false;
}

namespace {

// This process's resident memory in bytes, or zero when it cannot be told.
qint64 residentBytes() {
    QFile statm(QStringLiteral("/proc/self/statm"));
    if (!statm.open(QIODevice::ReadOnly)) return 0;
    const QList<QByteArray> fields = statm.readAll().split(' ');
    // The second field counts resident pages: 2560 pages of 4096 bytes are 10 MB.
    return fields.size() > 1 ? fields[1].toLongLong() * ::sysconf(_SC_PAGESIZE) : 0;
}

[[noreturn]] void endTheTest(const QString& what, const char* why) {
    std::fprintf(stderr, "FAILED: %s %s.\n", qPrintable(what), why);
    std::fflush(stderr);
    // Skips destructors and exit handlers, which might wait for the stuck thread.
    std::_Exit(1);
}

} // namespace

void finishesWithin(const QString& what, const std::function<void()>& work, std::chrono::seconds deadline) {
    struct Shared {
        std::mutex lock;
        std::condition_variable done;
        bool finished = false;
    };
    auto shared = std::make_shared<Shared>();
    // Nothing these reads are given comes near this much memory; a device read without end
    // passes it within seconds.
    constexpr qint64 allowedGrowth = qint64(512) << 20;
    const qint64 before = residentBytes();
    // An exception that leaves `work` here would terminate the program, so it must handle its own.
    std::thread worker([shared, work] {
        work();
        std::lock_guard guard(shared->lock);
        shared->finished = true;
        shared->done.notify_all();
    });
    const auto end = std::chrono::steady_clock::now() + deadline;
    std::unique_lock guard(shared->lock);
    // The wait gives up the lock, letting the worker set the flag; both limits are checked about
    // every 50 ms.
    while (!shared->done.wait_for(guard, std::chrono::milliseconds(50), [&] { return shared->finished; })) {
        if (residentBytes() - before > allowedGrowth)
            endTheTest(what, "grew by more than 512 MB: it reads without end");
        if (std::chrono::steady_clock::now() > end)
            endTheTest(what, qPrintable(QStringLiteral("did not finish within %1 s: it blocks").arg(deadline.count())));
    }
    guard.unlock();
    worker.join();
}

RemovedAtEnd::~RemovedAtEnd() { ::unlink(native_.constData()); }

struct Deadline::State {
    std::mutex lock;
    std::condition_variable ended;
    bool over = false;
};

Deadline::Deadline(QString what, std::chrono::seconds deadline) : state_(std::make_shared<State>()) {
    // The thread holds its own share of the state and does not touch the Deadline object.
    watchdog_ = std::thread([state = state_, what = std::move(what), deadline] {
        std::unique_lock guard(state->lock);
        // The flag is tested before waiting, so an end that comes before this thread starts is not
        // missed.
        if (!state->ended.wait_for(guard, deadline, [&] { return state->over; }))
            endTheTest(what, qPrintable(QStringLiteral("did not finish within %1 s: it blocks").arg(deadline.count())));
    });
}

Deadline::~Deadline() {
    {
        std::lock_guard guard(state_->lock);
        state_->over = true;
    }
    state_->ended.notify_all();
    watchdog_.join();
}

} // namespace tavo::test

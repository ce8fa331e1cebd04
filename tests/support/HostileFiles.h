#pragma once

#include <QByteArray>
#include <QString>

#include <chrono>
#include <functional>
#include <memory>
#include <thread>

namespace tavo::test {

// What a user, a crash or another program can leave where Tavo expects one of its files: a pipe,
// whose open blocks until someone writes, and a link to a device that never ends.
enum class HostileFile { fifo, linkToDevZero };

const char* nameOf(HostileFile kind);
// Replaces whatever is at `path` with `kind`; false when it could not.
bool putHostileFile(const QString& path, HostileFile kind);

// Runs `work` on a thread of its own and waits at most `deadline` for it, watching this
// process's memory meanwhile. A read blocked in a pipe's open or reading a device without end
// cannot be stopped from outside, so when the deadline passes or the memory grows by more than
// half a gigabyte the test program ends at once, with a line saying what happened, rather than
// leaving the hang to the test runner's time limit or the memory to grow.
void finishesWithin(const QString& what, const std::function<void()>& work,
                    std::chrono::seconds deadline = std::chrono::seconds(20));

// A file named by bytes that a QString cannot hold, which Qt's own removal of the scratch
// folder cannot remove either: it goes with this object.
class RemovedAtEnd {
public:
    explicit RemovedAtEnd(QByteArray native) : native_(std::move(native)) {}
    ~RemovedAtEnd();
    RemovedAtEnd(const RemovedAtEnd&) = delete;
    RemovedAtEnd& operator=(const RemovedAtEnd&) = delete;

private:
    QByteArray native_;
};

// The same for work that must run on this thread (an event loop waited on): ends the test
// program when it is still alive after `deadline`.
class Deadline {
public:
    explicit Deadline(QString what, std::chrono::seconds deadline = std::chrono::seconds(60));
    ~Deadline();
    Deadline(const Deadline&) = delete;
    Deadline& operator=(const Deadline&) = delete;

private:
    struct State;
    std::shared_ptr<State> state_;
    std::thread watchdog_;
};

} // namespace tavo::test

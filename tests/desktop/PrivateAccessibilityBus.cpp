/*
 * Runs a session bus and an accessibility bus launcher for one test, and can freeze processes
 * belonging to them to imitate a slow desktop. start() comes first: it reads the session bus's
 * address from the daemon's output, starts the launcher there and asks it for the accessibility
 * bus's address. The switch and the process lookups then go through dbus-send to one of these two
 * addresses. StoppedProcess accepts only a descendant of this process or one carrying the mark
 * that start() puts in the environment, and lets it continue when destroyed.
 */
#include "desktop/PrivateAccessibilityBus.h"

#include "support/TestSupport.h"

#include <QFile>
#include <QStandardPaths>

#include <gtest/gtest.h>

#include <condition_variable>
#include <csignal>
#include <mutex>
#include <sys/prctl.h>
#include <unistd.h>

using namespace std::chrono_literals;

namespace {

const QString launcher = QStringLiteral("/usr/libexec/at-spi-bus-launcher");

tavo::test::ProcessResult ask(const QByteArray& address, const QString& destination, const QString& path,
                              const QString& method, const QStringList& arguments = {}) {
    return tavo::test::runProcess(QStringLiteral("dbus-send"),
                                  QStringList{QStringLiteral("--bus=") + QString::fromUtf8(address),
                                              QStringLiteral("--print-reply=literal"),
                                              QStringLiteral("--dest=") + destination, path, method} +
                                      arguments,
                                  {}, 10s);
}

// The parent of a process, from /proc; 0 when it is gone.
pid_t parentOf(pid_t pid) {
    QFile stat(QStringLiteral("/proc/%1/stat").arg(pid));
    if (!stat.open(QIODevice::ReadOnly)) return 0;
    const QByteArray line = stat.readAll();
    // "pid (name) state ppid ...": the name may hold spaces and parentheses.
    const QList<QByteArray> fields = line.mid(line.lastIndexOf(')') + 2).split(' ');
    // The fields begin after the last parenthesis: "12 (a) b) S 7 ..." gives "S" first and the
    // parent, 7, second.
    return fields.size() > 1 ? static_cast<pid_t>(fields[1].toInt()) : 0;
}

} // namespace

PrivateAccessibilityBus::~PrivateAccessibilityBus() {
    // The launcher ends its bus daemon, and the registry ends with its bus.
    for (QProcess* process : {&launcher_, &bus_}) {
        // Also covers a start() that failed before it reached this process.
        if (process->state() == QProcess::NotRunning) continue;
        process->terminate();
        if (!process->waitForFinished(5000)) process->kill();
        // After a kill this waits for the process to be gone, since a QProcess should not be
        // destroyed while its program runs. If it has already ended, this returns at once.
        process->waitForFinished(5000);
    }
}

bool PrivateAccessibilityBus::isInstalled() {
    return QFile::exists(launcher) && !QStandardPaths::findExecutable(QStringLiteral("dbus-daemon")).isEmpty();
}

// Each step needs the one before it. On failure error_ says which one it was, and whatever already
// runs is left to the destructor.
bool PrivateAccessibilityBus::start() {
    if (!isInstalled()) {
        error_ = QStringLiteral("needs dbus-daemon and at-spi-bus-launcher");
        return false;
    }
    scratch_ = tavo::test::makeScratchDir(QStringLiteral("a11y-bus"));
    // A runtime directory must be open to its owner alone, and this folder becomes XDG_RUNTIME_DIR
    // below.
    QFile::setPermissions(scratch_, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    // Without the display: the launcher would publish its bus on the shared X server's root
    // window, where every other program looks for one. Its socket goes to the scratch folder, and
    // the switch it keeps in the desktop's settings stays in memory.
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.remove(QStringLiteral("DISPLAY"));
    // An inherited address would lead to the desktop's own accessibility bus.
    environment.remove(QStringLiteral("AT_SPI_BUS_ADDRESS"));
    environment.insert(QStringLiteral("XDG_RUNTIME_DIR"), scratch_);
    environment.insert(QStringLiteral("GSETTINGS_BACKEND"), QStringLiteral("memory"));
    // Inherited by what the buses start (the registry is started by the bus and leaves it), so
    // each of them can be told for this test's own.
    environment.insert(StoppedProcess::ownerVariable, QString::number(::getpid()));
    // They end with the test, even when it crashes.
    for (QProcess* process : {&bus_, &launcher_})
        process->setChildProcessModifier([] { ::prctl(PR_SET_PDEATHSIG, SIGTERM); });
    bus_.setProcessEnvironment(environment);
    bus_.start(QStringLiteral("dbus-daemon"),
               {QStringLiteral("--session"), QStringLiteral("--nofork"), QStringLiteral("--print-address")});
    // Being started says only that the program runs. The wait is for a complete line, as
    // readLine() below could otherwise return nothing or a part of the address.
    if (!bus_.waitForStarted(10000) || !tavo::test::waitUntil([&] { return bus_.canReadLine(); }, 10s)) {
        error_ = QStringLiteral("dbus-daemon printed no address");
        return false;
    }
    sessionAddress_ = bus_.readLine().trimmed();
    // The process object takes a copy of the environment, so the address has to be added before
    // the launcher is given it.
    environment.insert(QStringLiteral("DBUS_SESSION_BUS_ADDRESS"), QString::fromUtf8(sessionAddress_));
    launcher_.setProcessEnvironment(environment);
    // Nothing reads the launcher's output, and QProcess would otherwise gather it in memory.
    launcher_.setStandardOutputFile(QProcess::nullDevice());
    launcher_.setStandardErrorFile(QProcess::nullDevice());
    launcher_.start(launcher, {QStringLiteral("--launch-immediately")});
    if (!launcher_.waitForStarted(10000)) {
        error_ = launcher_.errorString();
        return false;
    }
    tavo::test::ProcessResult address;
    // The launcher needs time to take its name on the bus, so the question is repeated. The last
    // reply stays in address, for the result or for the error text.
    if (!tavo::test::waitUntil(
            [&] {
                address = ask(sessionAddress_, QStringLiteral("org.a11y.Bus"), QStringLiteral("/org/a11y/bus"),
                              QStringLiteral("org.a11y.Bus.GetAddress"));
                return address.exitCode == 0;
            },
            20s)) {
        error_ = QStringLiteral("the accessibility bus launcher does not answer: ") + QString::fromUtf8(address.err);
        return false;
    }
    accessibilityAddress_ = address.out.trimmed();
    if (!setSwitch(true)) {
        error_ = QStringLiteral("the accessibility switch cannot be set");
        return false;
    }
    return true;
}

QStringList PrivateAccessibilityBus::environment() const {
    return {QStringLiteral("DBUS_SESSION_BUS_ADDRESS=") + QString::fromUtf8(sessionAddress_),
            QStringLiteral("AT_SPI_BUS_ADDRESS=") + QString::fromUtf8(accessibilityAddress_)};
}

bool PrivateAccessibilityBus::setSwitch(bool on) const {
    // With --print-reply dbus-send waits for the answer, so its exit code tells whether the
    // property was really set.
    return tavo::test::runProcess(
               QStringLiteral("dbus-send"),
               {QStringLiteral("--bus=") + QString::fromUtf8(sessionAddress_), QStringLiteral("--print-reply"),
                QStringLiteral("--dest=org.a11y.Bus"), QStringLiteral("/org/a11y/bus"),
                QStringLiteral("org.freedesktop.DBus.Properties.Set"), QStringLiteral("string:org.a11y.Status"),
                QStringLiteral("string:IsEnabled"), QStringLiteral("variant:boolean:") + (on ? "true" : "false")},
               {}, 10s)
               .exitCode == 0;
}

pid_t PrivateAccessibilityBus::ownerOf(const QString& name) const {
    const tavo::test::ProcessResult owner =
        ask(accessibilityAddress_, QStringLiteral("org.freedesktop.DBus"), QStringLiteral("/org/freedesktop/DBus"),
            QStringLiteral("org.freedesktop.DBus.GetConnectionUnixProcessID"), {QStringLiteral("string:") + name});
    if (owner.exitCode != 0) return 0;
    // The reply is a type and a number: "uint32 4242" gives 4242. Text that is no number becomes
    // 0.
    const pid_t pid = QString::fromUtf8(owner.out).simplified().section(QLatin1Char(' '), -1).toInt();
    // A process that is not this test's own is reported as 0, which StoppedProcess refuses.
    return pid > 0 && StoppedProcess::isOurs(pid) ? pid : 0;
}

pid_t PrivateAccessibilityBus::registryPid() const {
    // Asking the registry for its applications starts it.
    ask(accessibilityAddress_, QStringLiteral("org.a11y.atspi.Registry"),
        QStringLiteral("/org/a11y/atspi/accessible/root"), QStringLiteral("org.a11y.atspi.Accessible.GetChildren"));
    // The reply above does not matter, only that the registry now runs: asking for a name's owner
    // does not start a service.
    return ownerOf(QStringLiteral("org.a11y.atspi.Registry"));
}

// A bus owns this name itself, so the answer is the accessibility bus's daemon, not the session
// bus in bus_.
pid_t PrivateAccessibilityBus::busDaemonPid() const { return ownerOf(QStringLiteral("org.freedesktop.DBus")); }

StoppedProcess::StoppedProcess(pid_t pid) : pid_(pid) {
    // On a refusal stopped_ stays false, so no signal is sent later either.
    if (pid_ <= 0 || !isOurs(pid_)) {
        ADD_FAILURE() << "process " << pid_ << " was not started by this test: it is left alone";
        return;
    }
    stopped_ = ::kill(pid_, SIGSTOP) == 0;
    EXPECT_TRUE(stopped_) << "process " << pid_ << " could not be stopped";
}

StoppedProcess::~StoppedProcess() {
    if (timer_.joinable()) {
        // The thread uses this object and must end before it does. The request cuts its wait
        // short, it resumes the process itself, and the call below then finds nothing to do.
        timer_.request_stop();
        timer_.join();
    }
    resume();
}

void StoppedProcess::resume() {
    // The timer thread and the test may both get here; the exchange lets just one of them send the
    // signal.
    if (stopped_.exchange(false)) ::kill(pid_, SIGCONT);
}

void StoppedProcess::resumeAfter(std::chrono::milliseconds delay) {
    timer_ = std::jthread([this, delay](std::stop_token stop) {
        std::mutex mutex;
        std::condition_variable_any wake;
        std::unique_lock lock(mutex);
        // The predicate stays false so that a spurious wake-up does not end the wait: only the
        // delay or a stop request does. The mutex guards no data, the wait merely needs one.
        wake.wait_for(lock, stop, delay, [] { return false; });
        resume();
    });
}

bool StoppedProcess::isOurs(pid_t pid) {
    const pid_t self = ::getpid();
    // kill() takes 0 and negative numbers for groups of processes, 1 is the system's first
    // process, and stopping this one would freeze the test.
    if (pid <= 1 || pid == self) return false;
    // Climbs from parent to parent: with this test as 100, process 130 started by 120 started by
    // 100 is found in three steps. A vanished parent gives 0 and ends the climb.
    for (pid_t at = pid; at > 1; at = parentOf(at))
        if (at == self) return true;
    QFile environment(QStringLiteral("/proc/%1/environ").arg(pid));
    if (!environment.open(QIODevice::ReadOnly)) return false;
    // A process that has left the tree is known by its environment. Whole entries are compared, so
    // the mark of process 12 does not match that of 123.
    const QByteArray mark = QStringLiteral("%1=%2").arg(ownerVariable).arg(self).toUtf8();
    return environment.readAll().split('\0').contains(mark);
}

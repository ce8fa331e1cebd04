#pragma once

#include <QProcess>
#include <QString>
#include <QStringList>

#include <sys/types.h>

#include <atomic>
#include <chrono>
#include <thread>

// A session bus and an accessibility bus (its launcher, its own dbus-daemon and the registry) of
// the test's own, which a test may stop without touching anything else: they know nothing of the
// shared X server, so every other program keeps finding its accessibility bus, and their sockets
// and settings live in a scratch folder. Programs are pointed at them through environment().
class PrivateAccessibilityBus {
public:
    PrivateAccessibilityBus() = default;
    ~PrivateAccessibilityBus();
    PrivateAccessibilityBus(const PrivateAccessibilityBus&) = delete;
    PrivateAccessibilityBus& operator=(const PrivateAccessibilityBus&) = delete;

    static bool isInstalled();
    // Starts the buses with accessibility switched on; false with the reason in error().
    bool start();
    QString error() const { return error_; }

    // "K=V" entries that point a program at these buses.
    QStringList environment() const;
    // The desktop's accessibility switch on this bus (org.a11y.Status.IsEnabled).
    bool setSwitch(bool on) const;

    // The processes behind the accessibility bus, as the bus names them (GetConnectionUnixProcessID
    // of org.a11y.atspi.Registry and of the bus itself), and only when this test started them; 0
    // otherwise. The registry is started first when nobody has asked for it yet.
    pid_t registryPid() const;
    pid_t busDaemonPid() const;

private:
    pid_t ownerOf(const QString& name) const;

    QProcess bus_;
    QProcess launcher_;
    QString scratch_;
    QByteArray sessionAddress_;
    QByteArray accessibilityAddress_;
    QString error_;
};

// A process this test started, stopped (SIGSTOP) from now on and let go on (SIGCONT) at the latest
// when this goes, whatever failed meanwhile. A process the test did not start is left alone, and
// the test fails.
class StoppedProcess {
public:
    explicit StoppedProcess(pid_t pid);
    ~StoppedProcess();
    StoppedProcess(const StoppedProcess&) = delete;
    StoppedProcess& operator=(const StoppedProcess&) = delete;

    bool isStopped() const { return stopped_; }
    void resume();
    // Lets it go on after `delay`, while the test goes on.
    void resumeAfter(std::chrono::milliseconds delay);

    // The process descends from this one, or was started for it by a bus it started (which hands
    // this variable, naming this process, down to what it starts).
    static bool isOurs(pid_t pid);
    static constexpr const char* ownerVariable = "TAVO_TEST_STARTED_FOR";

private:
    pid_t pid_;
    std::atomic<bool> stopped_ = false;
    std::jthread timer_;
};

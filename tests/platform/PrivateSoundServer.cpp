/*
 * Runs a separate pulseaudio daemon as a child process and points this process's PULSE_SERVER at
 * its socket until the object is destroyed. The socket lies in a temporary folder, so its address
 * is known before the daemon exists. start() must come first: it launches the daemon and polls
 * until pactl gets an answer, and the module and mute helpers then work through the same pactl
 * call. Freezing, thawing and killing act on the child's pid with signals, and frozen_ carries
 * that state to the destructor.
 */
#include "PrivateSoundServer.h"

#include "support/TestSupport.h"

#include <QFile>
#include <QProcessEnvironment>
#include <QStandardPaths>
#include <QThread>

#include <csignal>
#include <cstdlib>

#include <unistd.h>

namespace tavo::test {

PrivateSoundServer::PrivateSoundServer() {
    // The flag tells a variable that was set but empty from one that was unset, which the saved
    // bytes alone cannot do.
    hadPreviousServer_ = qEnvironmentVariableIsSet("PULSE_SERVER");
    previousServer_ = qgetenv("PULSE_SERVER");
}

PrivateSoundServer::~PrivateSoundServer() {
    if (daemon_ && daemon_->state() != QProcess::NotRunning) {
        // A stopped process does not act on SIGTERM until it is continued, so without SIGCONT a
        // frozen daemon would use up the three seconds and then be killed.
        if (frozen_) ::kill(static_cast<pid_t>(daemon_->processId()), SIGCONT);
        daemon_->terminate();
        if (!daemon_->waitForFinished(3000)) kill();
    }
    // Runs even when start() failed or was never called, since the constructor saved the old
    // value.
    if (hadPreviousServer_)
        qputenv("PULSE_SERVER", previousServer_);
    else
        qunsetenv("PULSE_SERVER");
}

QString PrivateSoundServer::address() const {
    return QStringLiteral("unix:") + runtime_.path() + QStringLiteral("/native");
}

bool PrivateSoundServer::isInstalled() {
    return !QStandardPaths::findExecutable(QStringLiteral("pulseaudio")).isEmpty();
}

bool PrivateSoundServer::start() {
    if (!runtime_.isValid()) {
        error_ = QStringLiteral("no temporary folder");
        return false;
    }
    daemon_ = std::make_unique<QProcess>();
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QStringLiteral("PULSE_RUNTIME_PATH"), runtime_.path());
    environment.remove(QStringLiteral("PULSE_SERVER"));
    // Off the session bus: the shared daemon already holds the server's bus name there.
    environment.remove(QStringLiteral("DBUS_SESSION_BUS_ADDRESS"));
    daemon_->setProcessEnvironment(environment);
    daemon_->setProcessChannelMode(QProcess::ForwardedErrorChannel);
    daemon_->setStandardOutputFile(QProcess::nullDevice());
    // With -n no default script is loaded, so the daemon has just the two modules given by -L. The
    // socket path must stay the same as the one address() builds, and the negative idle time keeps
    // the daemon alive between clients.
    daemon_->start(
        QStringLiteral("pulseaudio"),
        {QStringLiteral("-n"), QStringLiteral("--daemonize=no"), QStringLiteral("--exit-idle-time=-1"),
         QStringLiteral("--disallow-exit"), QStringLiteral("--use-pid-file=no"), QStringLiteral("--disable-shm=yes"),
         QStringLiteral("--log-level=error"), QStringLiteral("-L"),
         QStringLiteral("module-native-protocol-unix auth-anonymous=1 socket=%1/native").arg(runtime_.path()),
         QStringLiteral("-L"), QStringLiteral("module-null-sink sink_name=out")});
    if (!daemon_->waitForStarted(5000)) {
        error_ = QStringLiteral("pulseaudio did not start: ") + daemon_->errorString();
        return false;
    }
    qputenv("PULSE_SERVER", address().toUtf8());
    // A started process may not have its socket yet, hence the polling: up to 200 tries with 25 ms
    // pauses, so 5 seconds of sleep plus the time pactl takes. A daemon that has exited ends the
    // loop early.
    for (int attempt = 0; attempt < 200 && daemon_->state() == QProcess::Running; ++attempt) {
        if (pactl({QStringLiteral("info")})) return true;
        QThread::msleep(25);
    }
    error_ = QStringLiteral("pulseaudio did not answer");
    return false;
}

std::optional<QString> PrivateSoundServer::pactl(const QStringList& arguments) const {
    // The address is passed explicitly, so the call still reaches this daemon while a
    // ScopedEnvironment points PULSE_SERVER elsewhere.
    const ProcessResult result = runProcess(QStringLiteral("pactl"), arguments,
                                            {QStringLiteral("PULSE_SERVER=") + address()}, std::chrono::seconds(10));
    if (result.exitCode != 0 || result.timedOut || result.crashed) return std::nullopt;
    // A command that succeeds without output gives an empty string, which still counts as success
    // in the && chains below.
    return QString::fromUtf8(result.out).trimmed();
}

std::optional<bool> PrivateSoundServer::sinkMuted(const QString& sink) const {
    const auto answer = pactl({QStringLiteral("get-sink-mute"), sink});
    if (!answer) return std::nullopt;
    if (*answer == QStringLiteral("Mute: yes")) return true;
    if (*answer == QStringLiteral("Mute: no")) return false;
    return std::nullopt;
}

// The order matters: the remapped source needs the monitor of micsink, and the default can be set
// only once mic exists. A failure ends the chain but leaves modules already loaded in place.
bool PrivateSoundServer::addSpokenMicrophone() const {
    return pactl({QStringLiteral("load-module"), QStringLiteral("module-null-sink"),
                  QStringLiteral("sink_name=micsink"), QStringLiteral("rate=16000"), QStringLiteral("channels=1")}) &&
           pactl({QStringLiteral("load-module"), QStringLiteral("module-remap-source"),
                  QStringLiteral("master=micsink.monitor"), QStringLiteral("source_name=mic")}) &&
           pactl({QStringLiteral("set-default-source"), QStringLiteral("mic")});
}

bool PrivateSoundServer::addQuietMicrophone() const {
    return pactl({QStringLiteral("load-module"), QStringLiteral("module-null-source"),
                  QStringLiteral("source_name=quiet")}) &&
           pactl({QStringLiteral("set-default-source"), QStringLiteral("quiet")});
}

void PrivateSoundServer::kill() {
    if (!daemon_) return;
    daemon_->kill(); // SIGKILL to this daemon's own pid
    daemon_->waitForFinished(5000);
}

void PrivateSoundServer::freeze() {
    if (!daemon_ || daemon_->processId() <= 0) return;
    const auto pid = static_cast<pid_t>(daemon_->processId());
    frozen_ = ::kill(pid, SIGSTOP) == 0;
    // The signal is only sent when kill() returns: on a busy machine the daemon can still answer
    // a request or two before it stops, so wait until the kernel reports it stopped.
    const QString stat = QStringLiteral("/proc/%1/stat").arg(pid);
    // Checks about once a millisecond, at most 5000 times. frozen_ stays set even if the stop was
    // never seen, so thaw() still sends SIGCONT.
    for (int attempt = 0; frozen_ && attempt < 5000; ++attempt) {
        QFile file(stat);
        if (!file.open(QIODevice::ReadOnly)) break;
        const QByteArray line = file.readAll();
        // "pid (comm) S ...": the state follows the last ')'.
        const qsizetype close = line.lastIndexOf(')');
        // In "42 (pulseaudio) T 1" the last ')' is at index 14 and the state at 16. Searching from
        // the end copes with a process name that itself contains ')'.
        if (close >= 0 && close + 2 < line.size() && line.at(close + 2) == 'T') break;
        ::usleep(1000);
    }
}

void PrivateSoundServer::thaw() {
    if (frozen_ && daemon_ && daemon_->processId() > 0 &&
        ::kill(static_cast<pid_t>(daemon_->processId()), SIGCONT) == 0)
        frozen_ = false;
}

// Only the pointer to the name is kept, so the string must outlive the object, as a literal does.
// The old value is read in the initialisers, before the body overwrites it.
ScopedEnvironment::ScopedEnvironment(const char* name, const QByteArray& value)
    : name_(name), previous_(qgetenv(name)), hadPrevious_(qEnvironmentVariableIsSet(name)) {
    qputenv(name_, value);
}

ScopedEnvironment::~ScopedEnvironment() {
    if (hadPrevious_)
        qputenv(name_, previous_);
    else
        qunsetenv(name_);
}

} // namespace tavo::test

#pragma once

#include <QByteArray>
#include <QProcess>
#include <QString>
#include <QStringList>
#include <QTemporaryDir>

#include <memory>
#include <optional>

namespace tavo::test {

// A sound server of the test's own (PulseAudio with a null output "out"), for tests that change
// the server's state or kill it, so the shared server of the other tests is left alone. While it
// lives, every connection this process makes goes to it (PULSE_SERVER).
class PrivateSoundServer {
public:
    PrivateSoundServer();
    ~PrivateSoundServer();

    static bool isInstalled();
    // False (with the reason in error()) when the daemon could not be started.
    bool start();
    const QString& error() const { return error_; }
    QString address() const;

    // Runs pactl against this server; the trimmed standard output, nothing when it failed.
    std::optional<QString> pactl(const QStringList& arguments) const;
    // Whether the named output is muted; nothing when pactl could not tell.
    std::optional<bool> sinkMuted(const QString& sink) const;

    // A default microphone ("mic") that hears what is played to the output "micsink", as on the
    // test services' shared server: a test speaks into it with paplay --device=micsink.
    bool addSpokenMicrophone() const;
    // A default microphone ("quiet") that hears silence, whatever happens to the output.
    bool addQuietMicrophone() const;

    // Kills the daemon at once, as a crash would.
    void kill();
    // Stops the daemon without ending it: it keeps its connections but answers nothing.
    void freeze();
    // Lets a frozen daemon go on.
    void thaw();

private:
    QTemporaryDir runtime_;
    std::unique_ptr<QProcess> daemon_;
    QByteArray previousServer_;
    bool hadPreviousServer_ = false;
    QString error_;
    bool frozen_ = false;
};

// Sets an environment variable for the scope.
class ScopedEnvironment {
public:
    ScopedEnvironment(const char* name, const QByteArray& value);
    ~ScopedEnvironment();

private:
    const char* name_;
    QByteArray previous_;
    bool hadPrevious_;
};

} // namespace tavo::test

#pragma once

#include <QProcess>
#include <QString>
#include <QStringList>

#include <chrono>

// The tavo program started the way a desktop starts it (no arguments), on the test's X server
// and with folders of its own under `home` (configuration, data, runtime).
class TavoProcess {
public:
    explicit TavoProcess(QString home);
    ~TavoProcess();

    // Extra environment entries "K=V".
    bool start(const QStringList& environment = {}, const QStringList& arguments = {});
    // Waits until the program's log (standard error) contains `text`.
    bool waitForLog(const QString& text, std::chrono::milliseconds timeout = std::chrono::seconds(30));
    QString log();
    bool isRunning() const { return process_.state() != QProcess::NotRunning; }
    // SIGTERM, as a session ending does; the exit code, or -1 when it crashed or hung. What went
    // wrong (the signal, or every thread's stack of a process that would not end) goes to the log.
    int terminate(std::chrono::milliseconds timeout = std::chrono::seconds(15));

    const QString& home() const { return home_; }
    // The folders a tavo of this home uses, as "K=V" entries.
    QStringList folders() const;
    QProcess& process() { return process_; }

private:
    QString home_;
    QProcess process_;
    QByteArray log_;
};

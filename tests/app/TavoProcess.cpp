#include "TavoProcess.h"

#include "support/TestSupport.h"

#include <QDir>
#include <QFile>

#include <csignal>

TavoProcess::TavoProcess(QString home) : home_(std::move(home)) {
    for (const char* folder : {"config/Tavo", "data/Tavo/models", "runtime"})
        QDir(home_).mkpath(QLatin1String(folder));
    QFile::setPermissions(home_ + QStringLiteral("/runtime"), QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
}

TavoProcess::~TavoProcess() {
    if (!isRunning()) return;
    process_.kill();
    process_.waitForFinished(5000);
}

QStringList TavoProcess::folders() const {
    return {QStringLiteral("XDG_CONFIG_HOME=") + home_ + QStringLiteral("/config"),
            QStringLiteral("XDG_DATA_HOME=") + home_ + QStringLiteral("/data"),
            QStringLiteral("XDG_RUNTIME_DIR=") + home_ + QStringLiteral("/runtime")};
}

bool TavoProcess::start(const QStringList& environment, const QStringList& arguments) {
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("xcb"));
    // A model that is not installed is fetched from a hub that refuses at once: tests stay offline.
    env.insert(QStringLiteral("HF_ENDPOINT"), QStringLiteral("http://127.0.0.1:9"));
    // A first launch of a version shows its news in the workbench, over the windows a test works
    // with; tests start like a user who has seen them (a test can ask with TAVO_SUPPRESS_WHATS_NEW=0).
    env.insert(QStringLiteral("TAVO_SUPPRESS_WHATS_NEW"), QStringLiteral("1"));
    for (const QString& entry : folders() + environment) {
        const qsizetype eq = entry.indexOf(QLatin1Char('='));
        env.insert(entry.left(eq), entry.mid(eq + 1));
    }
    process_.setProcessEnvironment(env);
    process_.setProcessChannelMode(QProcess::SeparateChannels);
    process_.start(tavo::test::tavoBinary(), arguments);
    return process_.waitForStarted(10000);
}

QString TavoProcess::log() {
    log_ += process_.readAllStandardError();
    return QString::fromUtf8(log_);
}

bool TavoProcess::waitForLog(const QString& text, std::chrono::milliseconds timeout) {
    return tavo::test::waitUntil([&] { return log().contains(text) || !isRunning(); }, timeout) && log().contains(text);
}

int TavoProcess::terminate(std::chrono::milliseconds timeout) {
    if (isRunning()) {
        const auto pid = static_cast<pid_t>(process_.processId());
        ::kill(pid, SIGTERM);
        if (!process_.waitForFinished(static_cast<int>(timeout.count()))) {
            log_ += "\n[test] tavo had not ended " + QByteArray::number(timeout.count()) + " ms after SIGTERM:\n" +
                    tavo::test::threadStacks(pid);
            return -1;
        }
    }
    log();
    if (process_.exitStatus() == QProcess::NormalExit) return process_.exitCode();
    log_ += "\n[test] tavo ended by signal " + QByteArray::number(process_.exitCode()) + "\n";
    return -1;
}

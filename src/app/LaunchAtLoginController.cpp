/*
 * Keeps launch at login as a file: the entry's presence and content are the state, and no copy is
 * held in memory. status reads and classifies the file, setEnabled compares that with the wish and
 * writes or removes it, and Changes runs setEnabled on a serial queue and posts the outcome to the
 * main thread.
 */
#include "app/LaunchAtLoginController.h"

#include "app/AutostartEntry.h"
#include "core/MainThread.h"
#include "core/PlainFile.h"
#include "core/StoreFile.h"
#include "core/TavoError.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStandardPaths>

namespace tavo::LaunchAtLoginController {

QString autostartFilePath() {
    return QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation) +
           QStringLiteral("/autostart/tavo.desktop");
}

Status status() {
    // An entry is a few hundred bytes; a pipe or a device in its place is none of Tavo's.
    auto read = PlainFile::read(autostartFilePath(), 64 * 1024);
    if (const auto* refusal = std::get_if<FileRefusal>(&read)) {
        // No file is the normal off state and is not worth a log line; other refusals are logged,
        // yet also count as off.
        if (!refusal->missing())
            PlainFile::logRefusal(QStringLiteral("Settings"), autostartFilePath(), *refusal,
                                  QStringLiteral("Tavo is taken as not starting at login"));
        return Status::notRegistered;
    }
    switch (AutostartEntry::state(std::get<QByteArray>(read))) {
    case AutostartEntry::State::invalid: return Status::notRegistered;
    case AutostartEntry::State::active: return Status::enabled;
    case AutostartEntry::State::disabled: return Status::disabled;
    }
    return Status::notRegistered;
}

void setEnabled(bool enabled) {
    const Status current = status();
    const QString path = autostartFilePath();
    if (enabled) {
        // A disabled entry goes on and is overwritten with fresh contents, which makes it active
        // again.
        if (current == Status::enabled) return;
        const QString folder = QFileInfo(path).absolutePath();
        if (!QDir().mkpath(folder))
            throw TavoError(QStringLiteral("The autostart folder %1 could not be created.").arg(folder));
        if (!StoreFile::writeAtomically(path, AutostartEntry::contents(QCoreApplication::applicationFilePath())))
            throw TavoError(QStringLiteral("The autostart entry %1 could not be written.").arg(path));
        return;
    }
    // A disabled entry already keeps Tavo from starting, so it is left in place and the status
    // stays disabled.
    if (current != Status::enabled) return;
    QFile file(path);
    if (!file.remove())
        throw TavoError(
            QStringLiteral("The autostart entry %1 could not be removed: %2.").arg(path, file.errorString()));
}

Changes::Changes() : queue_(QStringLiteral("tavo.launch-at-login"), SerialQueue::Priority::utility) {}

// Waits for the queued changes, whose blocks still use this object.
Changes::~Changes() { queue_.sync(); }

void Changes::setEnabled(bool enabled, Done done) {
    queue_.async([this, enabled, done = std::move(done)] {
        std::optional<QString> failure;
        // An exception cannot reach the caller from the queue, so it is turned into the text
        // handed to done.
        try {
            LaunchAtLoginController::setEnabled(enabled);
        } catch (const TavoError& error) {
            failure = error.message();
        } catch (const std::exception& error) {
            failure = QString::fromUtf8(error.what());
        }
        postToMain(&replies_, [done, failure] {
            if (done) done(failure);
        });
    });
}

} // namespace tavo::LaunchAtLoginController

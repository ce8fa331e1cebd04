#include "core/StoreFile.h"

#include "core/Log.h"
#include "core/NotificationCenter.h"
#include "core/PlainFile.h"
#include "core/PrivateFiles.h"

#include <QFile>
#include <QFileInfo>

#include <sys/stat.h>

namespace tavo {

std::optional<QByteArray> StoreFile::read() {
    auto read = PlainFile::read(path_, maximumSize);
    if (auto* bytes = std::get_if<QByteArray>(&read)) return std::move(*bytes);
    // Anything there that is not a store (a pipe, a device, a folder, a dangling link, a file
    // too large) is set aside before the next write.
    if (!std::get<FileRefusal>(read).missing()) keepAside_ = true;
    return std::nullopt;
}

bool StoreFile::moveAside() {
    struct stat status {};
    if (::lstat(QFile::encodeName(path_).constData(), &status) != 0) return true;
    const std::optional<QString> target = PlainFile::moveAside(path_);
    if (!target) return false;
    movedAside_ = *target;
    const QString message = QStringLiteral("Tavo could not read %1 and kept it as %2; a new one was started.")
                                .arg(QFileInfo(path_).fileName(), QFileInfo(*target).fileName());
    Log::error(QStringLiteral("Stores"),
               message + QStringLiteral(" (") + QFileInfo(*target).absolutePath() + QLatin1Char(')'));
    NotificationCenter::shared().postUserNotice(message);
    return true;
}

bool StoreFile::keepAsideNow() {
    if (!keepAside_) return true;
    if (!moveAside()) return false;
    keepAside_ = false;
    return true;
}

void StoreFile::reportFailedSave(const QString& path, const QString& reason) {
    const QString message = QStringLiteral("Tavo could not save %1 (%2). Changes made now are lost when Tavo quits.")
                                .arg(QFileInfo(path).fileName(), reason);
    Log::error(QStringLiteral("Stores"),
               message + QStringLiteral(" (") + QFileInfo(path).absolutePath() + QLatin1Char(')'));
    NotificationCenter::shared().postUserNotice(message);
}

bool StoreFile::write(const QByteArray& bytes) {
    writeError_.clear();
    // Never write over a file we could not understand: it may be the user's only copy.
    if (!keepAsideNow()) {
        writeError_ = QStringLiteral("the unreadable file could not be kept aside");
        return false;
    }
    return writeAtomically(path_, bytes, &writeError_);
}

bool StoreFile::remove() {
    if (!QFileInfo::exists(path_)) return true;
    return QFile::remove(path_);
}

bool StoreFile::writeAtomically(const QString& path, const QByteArray& bytes, QString* error) {
    // A missing folder is made private; one that exists belongs to whoever made it.
    const QString folder = QFileInfo(path).absolutePath();
    if (!QFileInfo(folder).isDir() && !PrivateFiles::makeFolder(folder)) {
        if (error) *error = QStringLiteral("its folder could not be made");
        return false;
    }
    PrivateSaveFile file(path);
    if (file.open() && file.write(bytes) && file.commit()) return true;
    if (error) *error = file.errorString();
    return false;
}

} // namespace tavo

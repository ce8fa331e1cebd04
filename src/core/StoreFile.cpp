#include "core/StoreFile.h"

#include "core/Log.h"
#include "core/NotificationCenter.h"
#include "core/PrivateFiles.h"

#include <QDateTime>
#include <QFile>
#include <QFileInfo>

namespace tavo {

std::optional<QByteArray> StoreFile::read() {
    QFile file(path_);
    if (!file.exists()) return std::nullopt;
    if (!file.open(QIODevice::ReadOnly)) {
        keepAside_ = true;
        return std::nullopt;
    }
    QByteArray bytes = file.readAll();
    if (file.error() != QFileDevice::NoError) {
        keepAside_ = true;
        return std::nullopt;
    }
    return bytes;
}

bool StoreFile::moveAside() {
    if (!QFileInfo::exists(path_)) return true;
    const QString stamp = QDateTime::currentDateTimeUtc().toString(QStringLiteral("yyyyMMdd-HHmmss"));
    QString target = path_ + QStringLiteral(".corrupt-") + stamp;
    for (int n = 2; QFileInfo::exists(target); ++n)
        target = path_ + QStringLiteral(".corrupt-") + stamp + QStringLiteral("-%1").arg(n);
    if (!QFile::rename(path_, target)) return false;
    movedAside_ = target;
    const QString message = QStringLiteral("Tavo could not read %1 and kept it as %2; a new one was started.")
                                .arg(QFileInfo(path_).fileName(), QFileInfo(target).fileName());
    Log::error(QStringLiteral("Stores"),
               message + QStringLiteral(" (") + QFileInfo(target).absolutePath() + QLatin1Char(')'));
    NotificationCenter::shared().postUserNotice(message);
    return true;
}

bool StoreFile::write(const QByteArray& bytes) {
    if (keepAside_) {
        // Never write over a file we could not understand: it may be the user's only copy.
        if (!moveAside()) return false;
        keepAside_ = false;
    }
    return writeAtomically(path_, bytes);
}

bool StoreFile::remove() {
    if (!QFileInfo::exists(path_)) return true;
    return QFile::remove(path_);
}

bool StoreFile::writeAtomically(const QString& path, const QByteArray& bytes) {
    // A missing folder is made private; one that exists belongs to whoever made it.
    const QString folder = QFileInfo(path).absolutePath();
    if (!QFileInfo(folder).isDir() && !PrivateFiles::makeFolder(folder)) return false;
    PrivateSaveFile file(path);
    return file.open() && file.write(bytes) && file.commit();
}

} // namespace tavo

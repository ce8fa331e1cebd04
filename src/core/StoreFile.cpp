#include "core/StoreFile.h"

#include "core/Log.h"
#include "core/NotificationCenter.h"
#include "core/PrivateFiles.h"

#include <QDateTime>
#include <QFile>
#include <QFileInfo>

#include <cerrno>
#include <cstdio>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace tavo {

std::optional<QByteArray> StoreFile::read() {
    const QByteArray native = QFile::encodeName(path_);
    struct stat status {};
    if (::stat(native.constData(), &status) != 0) {
        // A link that leads nowhere is no store either, and is set aside with the rest.
        if (errno == ENOENT && ::lstat(native.constData(), &status) != 0) return std::nullopt;
        keepAside_ = true;
        return std::nullopt;
    }
    // A pipe would block the open for ever and a device never ends (/dev/zero): only a regular
    // file of a sensible size is read. O_NONBLOCK keeps a pipe swapped in since the look from
    // blocking, and the look is made again on what was opened.
    if (!S_ISREG(status.st_mode) || status.st_size > maximumSize) {
        keepAside_ = true;
        return std::nullopt;
    }
    const int descriptor = ::open(native.constData(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
    if (descriptor < 0) {
        keepAside_ = true;
        return std::nullopt;
    }
    if (::fstat(descriptor, &status) != 0 || !S_ISREG(status.st_mode) || status.st_size > maximumSize) {
        ::close(descriptor);
        keepAside_ = true;
        return std::nullopt;
    }
    QFile file;
    if (!file.open(descriptor, QIODevice::ReadOnly, QFileDevice::AutoCloseHandle)) {
        ::close(descriptor);
        keepAside_ = true;
        return std::nullopt;
    }
    // One byte more than allowed tells a file that grew past the limit since the look.
    QByteArray bytes = file.read(maximumSize + 1);
    if (file.error() != QFileDevice::NoError || bytes.size() > maximumSize) {
        keepAside_ = true;
        return std::nullopt;
    }
    return bytes;
}

bool StoreFile::moveAside() {
    // exists() follows links: a dangling one is still in the way.
    if (!QFileInfo::exists(path_) && !QFileInfo(path_).isSymLink()) return true;
    const QString stamp = QDateTime::currentDateTimeUtc().toString(QStringLiteral("yyyyMMdd-HHmmss"));
    QString target = path_ + QStringLiteral(".corrupt-") + stamp;
    for (int n = 2; QFileInfo::exists(target) || QFileInfo(target).isSymLink(); ++n)
        target = path_ + QStringLiteral(".corrupt-") + stamp + QStringLiteral("-%1").arg(n);
    // rename(2) itself: it moves a pipe, a folder or a dangling link as readily as a file.
    if (::rename(QFile::encodeName(path_).constData(), QFile::encodeName(target).constData()) != 0) return false;
    movedAside_ = target;
    const QString message = QStringLiteral("Tavo could not read %1 and kept it as %2; a new one was started.")
                                .arg(QFileInfo(path_).fileName(), QFileInfo(target).fileName());
    Log::error(QStringLiteral("Stores"),
               message + QStringLiteral(" (") + QFileInfo(target).absolutePath() + QLatin1Char(')'));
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

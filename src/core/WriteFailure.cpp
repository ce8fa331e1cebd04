#include "core/WriteFailure.h"

#include <QFile>
#include <QFileInfo>

#include <sys/statvfs.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

namespace tavo {
namespace {

QString systemText(int errorNumber) { return QString::fromLocal8Bit(std::strerror(errorNumber)); }

// Qt's own words when it has no reason from the system.
bool saysNothing(const QFileDevice& file) {
    const QString text = file.errorString();
    return file.error() == QFileDevice::NoError || text.isEmpty() || text == QStringLiteral("Unknown error") ||
           text == QStringLiteral("Writing canceled by application");
}

} // namespace

QString writeFailureReason(const QFileDevice& file) {
    if (!saysNothing(file)) return file.errorString();
    const QByteArray folder = QFile::encodeName(QFileInfo(file.fileName()).absolutePath());
    struct statvfs disk {};
    if (::statvfs(folder.constData(), &disk) == 0) {
        if (disk.f_flag & ST_RDONLY) return systemText(EROFS);
        // Root may fill the blocks kept back from other users.
        const auto freeBlocks = ::geteuid() == 0 ? disk.f_bfree : disk.f_bavail;
        // A write cut short leaves at most a few blocks free.
        constexpr unsigned long long nearlyNothing = 1024 * 1024;
        if (static_cast<unsigned long long>(freeBlocks) * disk.f_frsize < nearlyNothing) return systemText(ENOSPC);
    }
    if (::access(folder.constData(), W_OK) != 0) return systemText(errno);
    return QStringLiteral("the disk took only part of the file");
}

} // namespace tavo

/*
 * Explains why a model file was refused and renames it to a free name beside the original, which
 * clears the original path while keeping the file.
 */
#include "speech/RefusedModelFile.h"

#include "speech/ModelFileIntegrity.h"

#include <QFile>
#include <QFileInfo>
#include <QLocale>

#include <fcntl.h>
#include <stdio.h>

#include <cerrno>
#include <cstdio>
#include <cstring>

namespace tavo {

QString RefusedModelFile::reason(const QString& path, std::int64_t foundSize, std::int64_t expectedSize) {
    const QString name = QFileInfo(path).fileName();
    const QLocale locale;
    // A matching size leaves the digest as the only explanation, so this is meant for files
    // already found wrong.
    if (foundSize != expectedSize)
        return QStringLiteral("%1 has %2 bytes; the published file has %3 bytes.")
            .arg(name, locale.toString(foundSize), locale.toString(expectedSize));
    return QStringLiteral("%1 has the published size of %2 bytes, but its SHA-256 digest is not the published one.")
        .arg(name, locale.toString(expectedSize));
}

std::optional<std::variant<RefusedModelFile::Moved, RefusedModelFile::Stuck>>
RefusedModelFile::moveAside(const QString& path, std::int64_t expectedSize) {
    const QFileInfo found(path);
    // exists() follows links and is false for a dangling one, so the link itself is tested too.
    if (!found.exists() && !found.isSymLink()) return std::nullopt;
    const QString why = reason(path, found.size(), expectedSize);
    const QByteArray from = QFile::encodeName(path);
    int error = 0;
    // Tries .refused, then .refused-2 up to .refused-100.
    for (int attempt = 1; attempt <= 100; ++attempt) {
        const QString to =
            path + (attempt == 1 ? QStringLiteral(".refused") : QStringLiteral(".refused-%1").arg(attempt));
        // Never over another file: an earlier refused copy is the user's too.
        const QByteArray target = QFile::encodeName(to);
        // The kernel checks the target and renames in one step, so a file created meanwhile is not
        // overwritten.
        int moved = ::renameat2(AT_FDCWD, from.constData(), AT_FDCWD, target.constData(), RENAME_NOREPLACE);
        // A file system that cannot promise "no replace" gets a look first instead.
        if (moved != 0 && errno == EINVAL) {
            if (QFileInfo::exists(to) || QFileInfo(to).isSymLink()) {
                // Set by hand so that a taken name leads to the next attempt, as in the direct
                // case.
                errno = EEXIST;
            } else {
                moved = std::rename(from.constData(), target.constData());
            }
        }
        if (moved == 0) {
            ModelFileIntegrity::removeMetadata(path);
            return Moved{why, to};
        }
        error = errno;
        // Only a taken name is worth another suffix; other errors end the search and are returned
        // as Stuck.
        if (error != EEXIST) break;
    }
    return Stuck{why, QString::fromLocal8Bit(std::strerror(error))};
}

} // namespace tavo

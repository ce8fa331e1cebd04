/*
 * Opens and reads files only if they are regular files within a size limit, and gives a reason for
 * each refusal. A path is checked by name, opened, and checked again on the descriptor; read goes
 * through open, which goes through openDescriptor, so they share these checks. A refused file can
 * be renamed out of the way, and the refusal can be logged.
 */
#include "core/PlainFile.h"

#include "core/Log.h"

#include <QDateTime>
#include <QFileInfo>

#include <cerrno>
#include <cstdio>
#include <cstring>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace tavo::PlainFile {
namespace {

FileRefusal refusal(FileRefusal::Kind kind, QString reason) { return FileRefusal{kind, std::move(reason)}; }

QString systemReason(int error) { return QString::fromLocal8Bit(std::strerror(error)); }

// Shared by the check on the name and the one on the open descriptor. A file of exactly
// maximumSize passes.
std::optional<FileRefusal> judge(const struct stat& status, qint64 maximumSize) {
    if (S_ISDIR(status.st_mode))
        return refusal(FileRefusal::Kind::notPlain, QStringLiteral("it is a folder, not a file"));
    if (!S_ISREG(status.st_mode))
        return refusal(FileRefusal::Kind::notPlain, QStringLiteral("it is a pipe, a socket or a device, not a file"));
    if (status.st_size > maximumSize)
        return refusal(FileRefusal::Kind::tooLarge,
                       QStringLiteral("it is larger (%1 bytes) than such a file can be").arg(status.st_size));
    return std::nullopt;
}

std::optional<FileRefusal> statPath(const QByteArray& native, qint64 maximumSize) {
    struct stat status {};
    if (::stat(native.constData(), &status) != 0) {
        // Saved at once, because the lstat below may overwrite errno.
        const int error = errno;
        // A link that leads nowhere is there, and is no file either.
        if (error == ENOENT && ::lstat(native.constData(), &status) == 0)
            return refusal(FileRefusal::Kind::danglingLink, QStringLiteral("it is a link that leads nowhere"));
        // ENOTDIR means that a parent in the path is not a folder, so nothing can exist under that
        // name and it counts as missing too.
        if (error == ENOENT || error == ENOTDIR) return refusal(FileRefusal::Kind::missing, systemReason(error));
        return refusal(FileRefusal::Kind::unreadable, systemReason(error));
    }
    return judge(status, maximumSize);
}

} // namespace

// A missing file gives the same empty answer as a good one, so this says whether something is in
// the way, not whether the file exists.
std::optional<FileRefusal> look(const QString& path, qint64 maximumSize) {
    auto problem = statPath(QFile::encodeName(path), maximumSize);
    if (problem && problem->missing()) return std::nullopt;
    return problem;
}

// On success the caller owns the descriptor and must close it.
std::variant<int, FileRefusal> openDescriptor(const QString& path, qint64 maximumSize, bool forUpdate) {
    const QByteArray native = QFile::encodeName(path);
    if (auto problem = statPath(native, maximumSize)) return std::move(*problem);
    // The name may have come to mean something else since the check. O_NONBLOCK keeps a pipe
    // without a writer from hanging the open, O_NOCTTY keeps a terminal from becoming the
    // controlling one, and O_CLOEXEC keeps the descriptor out of programs started later.
    const int descriptor =
        ::open(native.constData(), (forUpdate ? O_RDWR : O_RDONLY) | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
    if (descriptor < 0) {
        const int error = errno;
        return refusal(error == ENOENT ? FileRefusal::Kind::missing : FileRefusal::Kind::unreadable,
                       systemReason(error));
    }
    // fstat describes what was really opened, whatever the name pointed to a moment earlier.
    struct stat status {};
    std::optional<FileRefusal> problem;
    if (::fstat(descriptor, &status) != 0)
        problem = refusal(FileRefusal::Kind::unreadable, systemReason(errno));
    else
        problem = judge(status, maximumSize);
    if (problem) {
        ::close(descriptor);
        return std::move(*problem);
    }
    return descriptor;
}

std::optional<FileRefusal> open(QFile& file, const QString& path, qint64 maximumSize, bool forUpdate) {
    auto opened = openDescriptor(path, maximumSize, forUpdate);
    if (auto* problem = std::get_if<FileRefusal>(&opened)) return std::move(*problem);
    const int descriptor = std::get<int>(opened);
    // With AutoCloseHandle the QFile closes the descriptor from here on. If this open fails, the
    // descriptor is still ours to close.
    if (!file.open(descriptor, forUpdate ? QIODevice::ReadWrite : QIODevice::ReadOnly, QFileDevice::AutoCloseHandle)) {
        ::close(descriptor);
        return refusal(FileRefusal::Kind::unreadable, file.errorString());
    }
    return std::nullopt;
}

std::variant<QByteArray, FileRefusal> read(const QString& path, qint64 maximumSize) {
    QFile file;
    if (auto problem = open(file, path, maximumSize)) return std::move(*problem);
    // Asks for one byte more than allowed, to catch a file that grew after the check: with a limit
    // of 100, getting 101 bytes means too large, and no more than that is read.
    QByteArray bytes = maximumSize == anySize ? file.readAll() : file.read(maximumSize + 1);
    if (file.error() != QFileDevice::NoError) return refusal(FileRefusal::Kind::unreadable, file.errorString());
    if (bytes.size() > maximumSize)
        return refusal(FileRefusal::Kind::tooLarge, QStringLiteral("it grew larger than such a file can be"));
    return bytes;
}

// Returns the new path, or nothing when the rename failed and the file stays where it was.
std::optional<QString> moveAside(const QString& path) {
    const QString stamp = QDateTime::currentDateTimeUtc().toString(QStringLiteral("yyyyMMdd-HHmmss"));
    const auto taken = [](const QString& candidate) {
        // lstat makes a dangling link count as taken too. The check matters because rename
        // silently replaces an existing file.
        struct stat status {};
        return ::lstat(QFile::encodeName(candidate).constData(), &status) == 0;
    };
    QString target = path + QStringLiteral(".corrupt-") + stamp;
    // Two moves of one path within the same second share a stamp, so the second name ends in "-2",
    // the next in "-3".
    for (int n = 2; taken(target); ++n)
        target = path + QStringLiteral(".corrupt-") + stamp + QStringLiteral("-%1").arg(n);
    // rename(2) itself: it moves a pipe, a folder or a dangling link as readily as a file.
    if (::rename(QFile::encodeName(path).constData(), QFile::encodeName(target).constData()) != 0) return std::nullopt;
    return target;
}

// `instead` completes the sentence after the reason, so it is a clause without a final full stop.
void logRefusal(const QString& category, const QString& path, const FileRefusal& refusal, const QString& instead) {
    Log::error(category, QStringLiteral("Tavo did not read %1: %2; %3.").arg(path, refusal.reason, instead));
}

} // namespace tavo::PlainFile

/*
 * Creates folders and files that only their owner can open, and replaces a file whole through a
 * temporary sibling. A PrivateSaveFile goes through open(), then write() as often as needed, then
 * commit(); after a failed write, further writes are refused and commit() only cleans up. The
 * staging file's name doubles as the record that something is left to remove: discard() deletes
 * what it names, and commit() clears it after the rename.
 */
#include "core/PrivateFiles.h"

#include "core/WriteFailure.h"

#include <QDir>
#include <QFileInfo>
#include <QRandomGenerator>

#include <cerrno>
#include <cstdio>
#include <cstring>

#include <sys/stat.h>
#include <unistd.h>

namespace tavo {
namespace {

constexpr mode_t privateFolderBits = S_IRWXU;
constexpr mode_t privateFileBits = S_IRUSR | S_IWUSR;

QString systemError() { return QString::fromLocal8Bit(std::strerror(errno)); }

} // namespace

QFileDevice::Permissions PrivateFiles::documentMode() {
    // The mask used when the status file cannot be read or has no usable "Umask:" line: 022, which
    // gives 0644.
    mode_t mask = S_IWGRP | S_IWOTH;
    QFile status(QStringLiteral("/proc/self/status"));
    if (status.open(QIODevice::ReadOnly)) {
        for (const QByteArray& line : status.readAll().split('\n')) {
            if (!line.startsWith("Umask:")) continue;
            bool ok = false;
            // The value is octal: "Umask: 0027" parses to 027, and 0666 & ~027 below gives 0640.
            // Starting from 0666 means no document gets an execute bit.
            const uint value = line.mid(6).trimmed().toUInt(&ok, 8);
            if (ok) mask = static_cast<mode_t>(value);
            break;
        }
    }
    const mode_t bits = 0666 & ~mask;
    QFileDevice::Permissions mode;
    const std::pair<mode_t, QFileDevice::Permissions> map[] = {{S_IRUSR, QFile::ReadOwner | QFile::ReadUser},
                                                               {S_IWUSR, QFile::WriteOwner | QFile::WriteUser},
                                                               {S_IRGRP, QFile::ReadGroup},
                                                               {S_IWGRP, QFile::WriteGroup},
                                                               {S_IROTH, QFile::ReadOther},
                                                               {S_IWOTH, QFile::WriteOther}};
    for (const auto& [bit, permission] : map)
        if (bits & bit) mode |= permission;
    return mode;
}

bool PrivateFiles::makeNewFolder(const QString& path) {
    // The umask can only take bits away from a mkdir mode, so the folder is never wider than 0700,
    // not even briefly.
    return ::mkdir(QFile::encodeName(path).constData(), privateFolderBits) == 0;
}

bool PrivateFiles::makeFolder(const QString& path) {
    // A trailing slash has to go before the parent is asked for: the path() of "/a/b/" is "/a/b",
    // not "/a".
    const QString clean = QDir::cleanPath(QFileInfo(path).absoluteFilePath());
    const QByteArray native = QFile::encodeName(clean);
    struct stat status {};
    // stat follows links, so a link to a folder is accepted as that folder.
    if (::stat(native.constData(), &status) == 0) {
        if (!S_ISDIR(status.st_mode)) return false;
        // Only the bits of group and others go, and the owner gets full access: 0755 becomes 0700,
        // and 02750 becomes 02700 with its setgid bit kept.
        if ((status.st_mode & (S_IRWXG | S_IRWXO)) != 0)
            (void)::chmod(native.constData(), (status.st_mode & 07777 & ~(S_IRWXG | S_IRWXO)) | S_IRWXU);
        return true;
    }
    // Missing parents first, each made private as it is made.
    const QString parent = QFileInfo(clean).path();
    // The recursion ends at the first parent that exists, or at the root, which is its own parent.
    // With only "/a" present, "/a/b/c" makes "/a/b" and then "/a/b/c".
    if (parent != clean && !QFileInfo(parent).isDir() && !makeFolder(parent)) return false;
    // Another process may have made it in the meantime; that is as good.
    return (makeNewFolder(clean) || errno == EEXIST) && QFileInfo(clean).isDir();
}

bool PrivateFiles::openForWriting(QFile& file, QString& error) {
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate, fileMode)) {
        error = file.errorString();
        return false;
    }
    // Creation honoured the mode; a file that already existed keeps its own until narrowed, which
    // happens while it is still empty.
    if (::fchmod(file.handle(), privateFileBits) != 0) {
        error = systemError();
        // Closed again, so that false never comes with a file still open for writing.
        file.close();
        return false;
    }
    return true;
}

PrivateSaveFile::~PrivateSaveFile() { discard(); }

bool PrivateSaveFile::open() {
    // An earlier write that was never committed is dropped first, so one object can be opened
    // again.
    discard();
    failed_ = false;
    error_.clear();
    const QFileInfo target(path_);
    // A fresh name each time (O_EXCL), so a stale temporary file of a crashed write is never reused.
    for (int attempt = 0; attempt < 100; ++attempt) {
        // The temporary file sits in the target's own folder because rename(2) cannot cross file
        // systems. "notes.json" gets a name such as ".notes.json.00a3f21c.tmp".
        staging_.setFileName(
            target.absolutePath() + QStringLiteral("/.") + target.fileName() +
            QStringLiteral(".%1.tmp").arg(QRandomGenerator::global()->generate(), 8, 16, QLatin1Char('0')));
        if (staging_.open(QIODevice::WriteOnly | QIODevice::NewOnly, PrivateFiles::fileMode)) return true;
        // A name already taken is worth another try; any other cause, such as a missing folder,
        // would fail the same way again, so the loop ends.
        if (staging_.exists()) continue;
        break;
    }
    error_ = staging_.errorString();
    failed_ = true;
    return false;
}

bool PrivateSaveFile::write(QByteArrayView bytes) {
    if (failed_ || !staging_.isOpen()) return false;
    // A short write counts as a failure, since the file would lack bytes in the middle once more
    // were appended.
    if (staging_.write(bytes.data(), bytes.size()) != bytes.size()) {
        error_ = writeFailureReason(staging_);
        failed_ = true;
    }
    return !failed_;
}

bool PrivateSaveFile::commit() {
    if (failed_ || !staging_.isOpen()) {
        // A reason recorded by an earlier failure is kept; this text is for a commit() without an
        // open file, a second commit() included.
        if (error_.isEmpty()) error_ = QStringLiteral("the file was not open");
        discard();
        return false;
    }
    // flush() hands Qt's buffer to the kernel and fsync() then forces it to the disk. The other
    // way round, the buffered bytes would miss the sync.
    if (!staging_.flush()) {
        error_ = writeFailureReason(staging_);
        discard();
        return false;
    }
    // Without this, a power cut after the rename could leave the new name on a file whose contents
    // never reached the disk.
    if (::fsync(staging_.handle()) != 0) {
        error_ = systemError();
        discard();
        return false;
    }
    staging_.close();
    // rename(2) replaces the old file in one step: readers see the old file or the new one.
    if (std::rename(QFile::encodeName(staging_.fileName()).constData(), QFile::encodeName(path_).constData()) != 0) {
        // errno is read before discard(), whose own system calls may overwrite it.
        error_ = systemError();
        discard();
        return false;
    }
    staging_.setFileName(QString());
    return true;
}

void PrivateSaveFile::discard() {
    // An empty name means nothing is staged, so repeated calls, and the destructor after a commit,
    // do nothing.
    if (staging_.fileName().isEmpty()) return;
    if (staging_.isOpen()) staging_.close();
    QFile::remove(staging_.fileName());
    staging_.setFileName(QString());
}

} // namespace tavo

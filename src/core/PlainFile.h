#pragma once

#include <QByteArray>
#include <QFile>
#include <QString>

#include <limits>
#include <optional>
#include <variant>

namespace tavo {

// Why a file was not read.
struct FileRefusal {
    enum class Kind { missing, danglingLink, notPlain, tooLarge, unreadable };
    Kind kind = Kind::unreadable;
    // For the log: "it is a pipe, a device or a folder, not a file", the system's reason, ...
    QString reason;

    bool missing() const { return kind == Kind::missing; }
};

// Every file Tavo reads that a user, a crash or another program may have left in its place (a
// store, a stamp, a kept meeting, a voice profile, an import source) is read through here. Only
// a regular file, or a link to one, of at most a given size is read: a pipe would block the open
// for ever and a device never ends (/dev/zero). The open never blocks, and the look is made again
// on what was opened, so a pipe or a device swapped in since the look is refused as well.
namespace PlainFile {

inline constexpr qint64 anySize = std::numeric_limits<qint64>::max();

// Nothing when `path` is such a file, or is missing; for readers that must open the file by name
// themselves (the settings, a database). It does not open the file.
std::optional<FileRefusal> look(const QString& path, qint64 maximumSize);
// Opens the file with O_NONBLOCK (and O_RDWR when `forUpdate`), or why not. The descriptor is the
// caller's to close.
std::variant<int, FileRefusal> openDescriptor(const QString& path, qint64 maximumSize, bool forUpdate = false);
// Opens `file` (not open yet) on `path`, read-only or for update, or why not.
std::optional<FileRefusal> open(QFile& file, const QString& path, qint64 maximumSize, bool forUpdate = false);
// The file's bytes, or why not. One byte more than allowed is asked for, which tells a file that
// grew past the limit since it was looked at.
std::variant<QByteArray, FileRefusal> read(const QString& path, qint64 maximumSize);

// Moves what is at `path` (a pipe, a folder or a dangling link included) aside as
// "<path>.corrupt-<UTC yyyyMMdd-HHmmss>"; where it went, or nothing when it could not be moved.
std::optional<QString> moveAside(const QString& path);
// The log line for a file that was not read: what it is, why, and what Tavo does instead.
void logRefusal(const QString& category, const QString& path, const FileRefusal& refusal, const QString& instead);

} // namespace PlainFile
} // namespace tavo

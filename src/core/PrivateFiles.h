#pragma once

#include <QByteArrayView>
#include <QFile>
#include <QString>

namespace tavo {

// Files that hold the user's voice or words are the user's alone: such a file is created 0600
// and its folders 0700, whatever the umask, from the moment they exist (never opened first and
// narrowed later, which would leave a moment in which another account could open them).
namespace PrivateFiles {

inline constexpr QFileDevice::Permissions fileMode = QFile::ReadOwner | QFile::WriteOwner;
inline constexpr QFileDevice::Permissions folderMode = QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner;

// Creates `path` and any missing parents 0700. A `path` that already exists open to others (left by
// an earlier version) loses the bits of group and others; parents that exist are left as they are. False when
// `path` is not a folder afterwards.
bool makeFolder(const QString& path);
// Creates `path` alone, 0700; false when it exists already or cannot be made.
bool makeNewFolder(const QString& path);
// What an ordinary document gets under the user's umask (0644 under the usual 022): for exports
// to a place the user chose, which are theirs to share. Read without changing the umask, which
// other threads may be creating files under.
QFileDevice::Permissions documentMode();
// Opens `file` for writing from its start, creating it 0600; an existing file is emptied and
// narrowed before anything is written into it. The reason of a failure goes to `error`.
bool openForWriting(QFile& file, QString& error);

} // namespace PrivateFiles

// A private file replaced whole: written under a temporary name beside it (created 0600), made
// durable and renamed over it on commit(), so a failure never leaves half a file where a good one
// was. The temporary file is removed unless committed.
class PrivateSaveFile {
public:
    explicit PrivateSaveFile(QString path) : path_(std::move(path)) {}
    ~PrivateSaveFile();
    PrivateSaveFile(const PrivateSaveFile&) = delete;
    PrivateSaveFile& operator=(const PrivateSaveFile&) = delete;

    bool open();
    // Appends bytes; false once any write failed (commit() then fails too).
    bool write(QByteArrayView bytes);
    bool commit();
    QString errorString() const { return error_; }

private:
    void discard();

    QString path_;
    QFile staging_;
    QString error_;
    bool failed_ = false;
};

} // namespace tavo

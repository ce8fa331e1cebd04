#pragma once

#include <QByteArray>
#include <QString>

#include <optional>

namespace tavo {

// The file behind one JSON store. A file that exists but cannot be read or decoded is
// moved aside ("<name>.corrupt-<UTC yyyyMMdd-HHmmss>") before anything is written over it,
// so the user's old data survives; every write is whole, atomic and private (0600).
class StoreFile {
public:
    // Larger files are not read: nothing Tavo writes comes near it, and a file that large is not
    // one of its stores.
    static constexpr qint64 maximumSize = qint64(256) << 20;

    explicit StoreFile(QString path) : path_(std::move(path)) {}

    const QString& path() const { return path_; }

    // The file's bytes; nothing when it is missing or unreadable (then it is kept aside). Only a
    // regular file (a link to one included) of at most maximumSize is read: a pipe, a device, a
    // folder or anything larger counts as unreadable.
    std::optional<QByteArray> read();
    // The caller could not decode what read() gave: keep the file aside before the next write.
    void markUndecodable() { keepAside_ = true; }
    // Moves a file that could not be read or decoded aside now, telling the user, so they hear of
    // it when the store opens rather than when they next change it. False when it could not be
    // moved (it is tried again before the next write).
    bool keepAsideNow();
    // Writes the whole file atomically; false when it could not be written, the reason then in
    // writeError().
    bool write(const QByteArray& bytes);
    const QString& writeError() const { return writeError_; }
    // Removes the file; true when it is gone afterwards.
    bool remove();

    // Where a corrupt file was moved, once it has been.
    const QString& movedAsidePath() const { return movedAside_; }

    // Tells the user and the log that the store at `path` could not be saved, and why.
    static void reportFailedSave(const QString& path, const QString& reason);

    static bool writeAtomically(const QString& path, const QByteArray& bytes, QString* error = nullptr);

private:
    bool moveAside();

    QString path_;
    bool keepAside_ = false;
    QString movedAside_;
    QString writeError_;
};

} // namespace tavo

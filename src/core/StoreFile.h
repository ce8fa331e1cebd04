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
    explicit StoreFile(QString path) : path_(std::move(path)) {}

    const QString& path() const { return path_; }

    // The file's bytes; nothing when it is missing or unreadable (then it is kept aside).
    std::optional<QByteArray> read();
    // The caller could not decode what read() gave: keep the file aside before the next write.
    void markUndecodable() { keepAside_ = true; }
    // Writes the whole file atomically; false when it could not be written.
    bool write(const QByteArray& bytes);
    // Removes the file; true when it is gone afterwards.
    bool remove();

    // Where a corrupt file was moved, once it has been.
    const QString& movedAsidePath() const { return movedAside_; }

    static bool writeAtomically(const QString& path, const QByteArray& bytes);

private:
    bool moveAside();

    QString path_;
    bool keepAside_ = false;
    QString movedAside_;
};

} // namespace tavo

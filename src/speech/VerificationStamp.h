#pragma once

#include <QString>

#include <cstdint>
#include <optional>

namespace tavo {

// What a model file looked like when its content last matched its published digest. Kept
// beside the file as "<file>.tavo-verified"; only a cache, so anything unreadable is ignored.
struct VerificationStamp {
    std::int64_t size = 0;
    double modifiedAt = 0;            // seconds since 1 January 2001 00:00:00 UTC
    std::uint64_t fileIdentifier = 0; // the file's inode number
    QString sha256;                   // 64 lowercase hexadecimal characters

    static QString pathFor(const QString& modelPath);
    // Nothing when the stamp is missing or lacks any of its four fields.
    static std::optional<VerificationStamp> read(const QString& modelPath);
    // Replaces any earlier stamp atomically; false when it could not be written.
    bool write(const QString& modelPath) const;

    friend bool operator==(const VerificationStamp&, const VerificationStamp&) = default;
};

// The identity of a file as the file system reports it now.
struct FileIdentity {
    std::int64_t size = 0;
    double modifiedAt = 0;
    std::uint64_t fileIdentifier = 0;

    // Nothing when the file cannot be examined (missing, unreadable folder, not a regular file).
    static std::optional<FileIdentity> of(const QString& path);

    friend bool operator==(const FileIdentity&, const FileIdentity&) = default;
};

} // namespace tavo

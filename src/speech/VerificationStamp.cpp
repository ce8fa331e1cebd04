/*
 * Keeps a small JSON record of a model file's size, modification time, inode number and digest,
 * and asks the file system for the first three as they are now. Both types hold those three in the
 * same units, so a stamp can be compared with a fresh FileIdentity field by field.
 */
#include "speech/VerificationStamp.h"

#include "core/PlainFile.h"
#include "core/StoreFile.h"

#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>

#include <sys/stat.h>

#include <limits>

namespace tavo {
namespace {

// 1 January 2001 00:00:00 UTC in Unix time: the stamp's reference date.
constexpr std::int64_t referenceDateUnixSeconds = 978307200;

// Shared by read() and write(). Renaming a key makes read() ignore the stamps already on disk,
// since they then lack a field.
const QString sizeKey = QStringLiteral("size");
const QString modifiedAtKey = QStringLiteral("modifiedAt");
const QString fileIdentifierKey = QStringLiteral("fileIdentifier");
const QString sha256Key = QStringLiteral("sha256");

// A whole number or nothing. toInteger() answers its default for a number such as 12.5, so the
// smallest qint64 serves as the "not integral" mark and is itself refused.
std::optional<std::int64_t> integer(const QJsonValue& value) {
    if (!value.isDouble()) return std::nullopt;
    constexpr qint64 notIntegral = std::numeric_limits<qint64>::min();
    const qint64 number = value.toInteger(notIntegral);
    if (number == notIntegral) return std::nullopt;
    return number;
}

} // namespace

QString VerificationStamp::pathFor(const QString& modelPath) { return modelPath + QStringLiteral(".tavo-verified"); }

std::optional<VerificationStamp> VerificationStamp::read(const QString& modelPath) {
    // A stamp is a few dozen bytes; anything large, or not a file, is not one of ours. Without a
    // stamp the model is checked again, and the new stamp replaces what was there.
    const QString path = pathFor(modelPath);
    auto read = PlainFile::read(path, 4096);
    if (const auto* refusal = std::get_if<FileRefusal>(&read)) {
        // A model without a stamp is an ordinary case, so only the other refusals reach the log.
        if (!refusal->missing())
            PlainFile::logRefusal(QStringLiteral("Models"), path, *refusal,
                                  QStringLiteral("the model is checked again"));
        return std::nullopt;
    }
    const QJsonDocument document = QJsonDocument::fromJson(std::get<QByteArray>(read));
    if (!document.isObject()) return std::nullopt;
    const QJsonObject object = document.object();

    const auto size = integer(object.value(sizeKey));
    const auto fileIdentifier = integer(object.value(fileIdentifierKey));
    const QJsonValue modifiedAt = object.value(modifiedAtKey);
    const QJsonValue sha256 = object.value(sha256Key);
    // An absent key gives an undefined value, which fails these type tests just as a value of the
    // wrong type does.
    if (!size || !fileIdentifier || !modifiedAt.isDouble() || !sha256.isString()) return std::nullopt;
    return VerificationStamp{*size, modifiedAt.toDouble(), static_cast<std::uint64_t>(*fileIdentifier),
                             sha256.toString()};
}

bool VerificationStamp::write(const QString& modelPath) const {
    // JSON numbers hold 63-bit integers exactly here; a larger inode number is simply not cached.
    if (fileIdentifier > static_cast<std::uint64_t>(std::numeric_limits<qint64>::max())) return false;
    QJsonObject object;
    // The casts select QJsonValue's integer constructor; as a double, a number above 2^53 could be
    // rounded.
    object.insert(sizeKey, static_cast<qint64>(size));
    object.insert(modifiedAtKey, modifiedAt);
    object.insert(fileIdentifierKey, static_cast<qint64>(fileIdentifier));
    object.insert(sha256Key, sha256);
    return StoreFile::writeAtomically(pathFor(modelPath), QJsonDocument(object).toJson(QJsonDocument::Compact));
}

std::optional<FileIdentity> FileIdentity::of(const QString& path) {
    struct stat info {};
    // stat() follows symbolic links, so a link to a model is described by its target's size, time
    // and inode.
    if (::stat(QFile::encodeName(path).constData(), &info) != 0) return std::nullopt;
    if (!S_ISREG(info.st_mode)) return std::nullopt;
    FileIdentity identity;
    identity.size = static_cast<std::int64_t>(info.st_size);
    // Whole seconds are subtracted as integers before the fraction is added: 978307201 s and
    // 500000000 ns give 1.5. At present-day dates a double resolves about 0.12 µs, so smaller
    // differences vanish.
    identity.modifiedAt = static_cast<double>(info.st_mtim.tv_sec - referenceDateUnixSeconds) +
                          static_cast<double>(info.st_mtim.tv_nsec) / 1e9;
    identity.fileIdentifier = static_cast<std::uint64_t>(info.st_ino);
    return identity;
}

} // namespace tavo

#pragma once

#include "core/StoreFile.h"

#include <QJsonDocument>

#include <optional>

namespace tavo {

// The JSON file of one personal store. Loading hands the parsed document to the store's
// decoder; a file that exists but cannot be read, parsed or decoded gives nothing and is
// moved aside before the next save, so the user's old file survives. Saves are compact,
// whole and atomic.
class JsonStoreFile {
public:
    explicit JsonStoreFile(QString path) : file_(std::move(path)) {}

    const QString& path() const { return file_.path(); }

    // `decode` maps a QJsonDocument to std::optional<T>.
    template <class T, class Decode> std::optional<T> load(Decode decode) {
        const std::optional<QByteArray> bytes = file_.read();
        if (!bytes) return std::nullopt;
        QJsonParseError error{};
        const QJsonDocument document = QJsonDocument::fromJson(*bytes, &error);
        std::optional<T> value;
        if (error.error == QJsonParseError::NoError) value = decode(document);
        if (!value) file_.markUndecodable();
        return value;
    }

    // False when the file could not be written; the old file then stays as it was.
    bool save(const QJsonDocument& document) { return file_.write(document.toJson(QJsonDocument::Compact)); }

    // Deletes the file; true when it is gone afterwards.
    bool remove() { return file_.remove(); }

    // Where an unreadable file was moved, once it has been.
    const QString& movedAsidePath() const { return file_.movedAsidePath(); }

private:
    StoreFile file_;
};

} // namespace tavo

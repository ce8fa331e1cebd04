#pragma once

#include "core/StoreFile.h"

#include <QJsonDocument>

#include <optional>

namespace tavo {

// The JSON file of one personal store. Loading hands the parsed document to the store's
// decoder; a file that exists but cannot be read, parsed or decoded gives nothing and is moved
// aside at once, the user being told, so the old file survives and nothing looks silently empty.
// Saves are compact, whole and atomic; a save that fails is told to the user once per store.
class JsonStoreFile {
public:
    explicit JsonStoreFile(QString path) : file_(std::move(path)) {}

    const QString& path() const { return file_.path(); }

    // `decode` maps a QJsonDocument to std::optional<T>.
    template <class T, class Decode> std::optional<T> load(Decode decode) {
        const std::optional<QByteArray> bytes = file_.read();
        if (!bytes) {
            // Missing is nothing to tell; what could not be read (a pipe, a device, a folder) is.
            file_.keepAsideNow();
            return std::nullopt;
        }
        QJsonParseError error{};
        const QJsonDocument document = QJsonDocument::fromJson(*bytes, &error);
        std::optional<T> value;
        if (error.error == QJsonParseError::NoError) value = decode(document);
        if (!value) {
            file_.markUndecodable();
            file_.keepAsideNow();
        }
        return value;
    }

    // False when the file could not be written; the old file then stays as it was, and the user
    // hears of it the first time.
    bool save(const QJsonDocument& document) {
        if (const std::optional<QString> failure = write(document)) {
            reportFailedSave(*failure);
            return false;
        }
        return true;
    }
    // The same without telling anyone, for a writer that reports where the user acted: the
    // reason of a failure.
    std::optional<QString> write(const QJsonDocument& document) {
        if (file_.write(document.toJson(QJsonDocument::Compact))) return std::nullopt;
        return file_.writeError();
    }
    // Tells the user, once for this file, that changes are not being saved.
    void reportFailedSave(const QString& reason) {
        if (reportedFailedSave_) return;
        reportedFailedSave_ = true;
        StoreFile::reportFailedSave(path(), reason);
    }

    // Deletes the file; true when it is gone afterwards.
    bool remove() { return file_.remove(); }

    // Where an unreadable file was moved, once it has been.
    const QString& movedAsidePath() const { return file_.movedAsidePath(); }

private:
    StoreFile file_;
    bool reportedFailedSave_ = false;
};

} // namespace tavo

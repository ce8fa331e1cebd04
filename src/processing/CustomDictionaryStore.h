#pragma once

#include "processing/JsonStoreFile.h"
#include "processing/QueuedStoreEdits.h"

#include <QJsonObject>
#include <QString>
#include <QUuid>

#include <functional>
#include <memory>
#include <optional>
#include <vector>

namespace tavo {

// One fixed replacement: the phrase as the recogniser writes it and what stands in its place.
struct CustomDictionaryEntry {
    QUuid id;
    QString spoken;      // trimmed, never empty
    QString replacement; // trimmed, never empty

    QJsonObject toJson() const;
    static std::optional<CustomDictionaryEntry> fromJson(const QJsonObject& object);
    friend bool operator==(const CustomDictionaryEntry&, const CustomDictionaryEntry&) = default;
};

// The user's custom dictionary ("dictionary.json"). Lives on the main thread; every change is
// written on the store's own queue ("tavo.dictionary") and served once the file holds it, so the
// page never waits for the disk. Its page reloads itself when its change answers, so the store
// posts no notification; a change that cannot be saved leaves the entries as they were and its
// reason goes to the page, which tells the user. The store waits for its writes when it goes.
class CustomDictionaryStore {
public:
    // Why a change could not be saved; nothing when it was.
    using Done = std::function<void(const std::optional<QString>& failure)>;

    static QString defaultFileURL();
    static CustomDictionaryStore& shared();

    // Absent location: the default file.
    explicit CustomDictionaryStore(const std::optional<QString>& fileURL = std::nullopt);
    CustomDictionaryStore(const CustomDictionaryStore&) = delete;
    CustomDictionaryStore& operator=(const CustomDictionaryStore&) = delete;

    const std::vector<CustomDictionaryEntry>& entries() const { return edits_.contents(); }
    const QString& storageURL() const { return file_->path(); }

    // Replaces any entry with the same spoken form (ignoring case); blank sides change nothing.
    // `done` hears how the write went, on the main thread, once the entries changed.
    void addLater(const QString& spoken, const QString& replacement, Done done);
    void removeLater(const QUuid& id, Done done);
    // The same, waiting for the write (tools and tests; the page uses the above).
    std::optional<QString> add(const QString& spoken, const QString& replacement);
    std::optional<QString> remove(const QUuid& id);
    // Blocks until every change made so far is written and answered.
    void waitForPendingWrites() { edits_.waitForPendingWrites(); }
    // Every entry applied, longest spoken form first.
    QString apply(const QString& text) const;

private:
    using Entries = std::vector<CustomDictionaryEntry>;
    std::optional<QString> waitFor(const std::function<void(Done)>& change);

    std::shared_ptr<JsonStoreFile> file_;
    QueuedStoreEdits<Entries> edits_;
};

} // namespace tavo

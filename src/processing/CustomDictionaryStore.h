#pragma once

#include "processing/JsonListFile.h"

#include <QJsonObject>
#include <QString>
#include <QUuid>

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
// saved at once. Its page reloads itself after each change, so it posts no notification; a change
// that cannot be saved is undone and its reason handed to the page, which tells the user.
class CustomDictionaryStore {
public:
    static QString defaultFileURL();
    static CustomDictionaryStore& shared();

    // Absent location: the default file.
    explicit CustomDictionaryStore(const std::optional<QString>& fileURL = std::nullopt);
    CustomDictionaryStore(const CustomDictionaryStore&) = delete;
    CustomDictionaryStore& operator=(const CustomDictionaryStore&) = delete;

    const std::vector<CustomDictionaryEntry>& entries() const { return entries_; }
    const QString& storageURL() const { return file_.path(); }

    // Replaces any entry with the same spoken form (ignoring case); blank sides change nothing.
    // Both answer why the change could not be saved, the entries then being as they were.
    std::optional<QString> add(const QString& spoken, const QString& replacement);
    std::optional<QString> remove(const QUuid& id);
    // Every entry applied, longest spoken form first.
    QString apply(const QString& text) const;

private:
    std::optional<QString> save(std::vector<CustomDictionaryEntry> before);

    JsonListFile<CustomDictionaryEntry> file_;
    std::vector<CustomDictionaryEntry> entries_;
};

} // namespace tavo

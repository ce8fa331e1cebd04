#include "processing/CustomDictionaryStore.h"

#include "core/AppPaths.h"
#include "processing/StoreJson.h"
#include "processing/UnicodeText.h"
#include "processing/WholePhraseReplacer.h"

#include <algorithm>

namespace tavo {

QJsonObject CustomDictionaryEntry::toJson() const {
    return {{QStringLiteral("id"), StoreJson::uuidText(id)},
            {QStringLiteral("spoken"), spoken},
            {QStringLiteral("replacement"), replacement}};
}

std::optional<CustomDictionaryEntry> CustomDictionaryEntry::fromJson(const QJsonObject& object) {
    const auto id = StoreJson::uuid(object, QStringLiteral("id"));
    const auto spoken = StoreJson::string(object, QStringLiteral("spoken"));
    const auto replacement = StoreJson::string(object, QStringLiteral("replacement"));
    if (!id || !spoken || !replacement) return std::nullopt;
    return CustomDictionaryEntry{*id, *spoken, *replacement};
}

QString CustomDictionaryStore::defaultFileURL() {
    return AppPaths::applicationSupportFile(QStringLiteral("dictionary.json"));
}

CustomDictionaryStore& CustomDictionaryStore::shared() {
    static CustomDictionaryStore store;
    return store;
}

CustomDictionaryStore::CustomDictionaryStore(const std::optional<QString>& fileURL)
    : file_(fileURL.value_or(defaultFileURL())), entries_(file_.load()) {}

std::optional<QString> CustomDictionaryStore::add(const QString& spoken, const QString& replacement) {
    const QString cleanSpoken = UnicodeText::trimmed(spoken);
    const QString cleanReplacement = UnicodeText::trimmed(replacement);
    if (cleanSpoken.isEmpty() || cleanReplacement.isEmpty()) return std::nullopt;
    std::vector<CustomDictionaryEntry> before = entries_;
    std::erase_if(entries_, [&](const CustomDictionaryEntry& entry) {
        return UnicodeText::equalsIgnoringCase(entry.spoken, cleanSpoken);
    });
    entries_.push_back({QUuid::createUuid(), cleanSpoken, cleanReplacement});
    const UnicodeText::LocalizedCaseInsensitiveOrder order;
    std::stable_sort(entries_.begin(), entries_.end(),
                     [&](const auto& a, const auto& b) { return order(a.spoken, b.spoken); });
    return save(std::move(before));
}

std::optional<QString> CustomDictionaryStore::remove(const QUuid& id) {
    std::vector<CustomDictionaryEntry> before = entries_;
    std::erase_if(entries_, [&](const CustomDictionaryEntry& entry) { return entry.id == id; });
    return save(std::move(before));
}

QString CustomDictionaryStore::apply(const QString& text) const {
    if (entries_.empty()) return text;
    struct Ordered {
        const CustomDictionaryEntry* entry;
        qsizetype length;
    };
    std::vector<Ordered> ordered;
    ordered.reserve(entries_.size());
    for (const CustomDictionaryEntry& entry : entries_)
        ordered.push_back({&entry, UnicodeText::graphemeCount(entry.spoken)});
    std::stable_sort(ordered.begin(), ordered.end(),
                     [](const Ordered& a, const Ordered& b) { return a.length > b.length; });
    QString result = text;
    for (const Ordered& item : ordered)
        result = WholePhraseReplacer::replace(item.entry->spoken, item.entry->replacement, result);
    return result;
}

std::optional<QString> CustomDictionaryStore::save(std::vector<CustomDictionaryEntry> before) {
    // What the file holds is what the page shows.
    return file_.saveOrUndo(entries_, std::move(before));
}

} // namespace tavo

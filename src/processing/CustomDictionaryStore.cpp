/*
 * Keeps the user's spoken phrases with their replacements, and puts them into text. Entries are
 * loaded from a JSON array at construction; additions and removals are functions over the list,
 * handed to edits_ to be kept once written. The list is stored sorted by spoken phrase, whereas
 * apply builds its own order by length for each call. The waiting forms add and remove run their
 * "Later" twins inside waitFor.
 */
#include "processing/CustomDictionaryStore.h"

#include "core/AppPaths.h"
#include "core/ProcessEnd.h"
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

// The three fields are all required, under the same keys that toJson writes; an entry lacking one
// is refused, not filled with a default.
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
    // Must be complete before the end-of-process handler is registered, since that handler waits
    // on this very object. Later calls skip both steps.
    static CustomDictionaryStore store;
    // The application ends without destructors: the last writes are made then.
    static const bool finishedAtEnd = (ProcessEnd::finishAtProcessEnd([] { store.waitForPendingWrites(); }), true);
    (void)finishedAtEnd;
    return store;
}

// The list starts empty when the file yields no entries. file_ has to be initialised before
// edits_, which takes it as an argument and also loads through it.
CustomDictionaryStore::CustomDictionaryStore(const std::optional<QString>& fileURL)
    : file_(std::make_shared<JsonStoreFile>(fileURL.value_or(defaultFileURL()))),
      edits_(
          file_, QStringLiteral("tavo.dictionary"),
          [](const Entries& entries) { return QJsonDocument(StoreJson::encodeArray(entries)); },
          file_
              ->load<Entries>([](const QJsonDocument& document) {
                  return StoreJson::decodeArray<CustomDictionaryEntry>(StoreJson::root(document),
                                                                       CustomDictionaryEntry::fromJson);
              })
              .value_or(Entries{})) {}

void CustomDictionaryStore::addLater(const QString& spoken, const QString& replacement, Done done) {
    const QString cleanSpoken = UnicodeText::trimmed(spoken);
    const QString cleanReplacement = UnicodeText::trimmed(replacement);
    // Nothing is queued for a phrase or replacement that is empty after trimming. done is called
    // before addLater returns and hears no failure, so add answers the same as for a saved entry.
    if (cleanSpoken.isEmpty() || cleanReplacement.isEmpty()) {
        if (done) done(std::nullopt);
        return;
    }
    // Made here, once: the change may be applied more than once before it is kept.
    const CustomDictionaryEntry added{QUuid::createUuid(), cleanSpoken, cleanReplacement};
    edits_.changeWhenWritten(
        [added](Entries& entries) {
            // Keeps spoken phrases unique regardless of case: adding "GIT" removes an existing
            // "git", and the new spelling and replacement take its place.
            std::erase_if(entries, [&](const CustomDictionaryEntry& entry) {
                return UnicodeText::equalsIgnoringCase(entry.spoken, added.spoken);
            });
            entries.push_back(added);
            // The whole list is sorted again after the append, so the new entry reaches its
            // alphabetical place whatever order the loaded file had.
            const UnicodeText::LocalizedCaseInsensitiveOrder order;
            std::stable_sort(entries.begin(), entries.end(),
                             [&](const auto& a, const auto& b) { return order(a.spoken, b.spoken); });
        },
        std::move(done));
}

// An id that matches no entry leaves the list unchanged.
void CustomDictionaryStore::removeLater(const QUuid& id, Done done) {
    edits_.changeWhenWritten(
        [id](Entries& entries) {
            std::erase_if(entries, [&](const CustomDictionaryEntry& entry) { return entry.id == id; });
        },
        std::move(done));
}

std::optional<QString> CustomDictionaryStore::add(const QString& spoken, const QString& replacement) {
    // Capturing by reference is enough here because waitFor calls this function before it returns,
    // while the arguments are still alive.
    return waitFor([&](Done done) { addLater(spoken, replacement, std::move(done)); });
}

std::optional<QString> CustomDictionaryStore::remove(const QUuid& id) {
    return waitFor([&](Done done) { removeLater(id, std::move(done)); });
}

std::optional<QString> CustomDictionaryStore::waitFor(const std::function<void(Done)>& change) {
    std::optional<QString> result;
    // The answer lands in the local result, so the wait below must finish before this function
    // returns.
    change([&result](const std::optional<QString>& failure) { result = failure; });
    waitForPendingWrites();
    return result;
}

QString CustomDictionaryStore::apply(const QString& text) const {
    const Entries& all = entries();
    if (all.empty()) return text;
    struct Ordered {
        const CustomDictionaryEntry* entry;
        qsizetype length;
    };
    // Holds pointers into entries(), valid as long as the list is not changed during the call, and
    // each phrase's length, counted once ahead of the sort.
    std::vector<Ordered> ordered;
    ordered.reserve(all.size());
    for (const CustomDictionaryEntry& entry : all)
        ordered.push_back({&entry, UnicodeText::graphemeCount(entry.spoken)});
    // The stored order is alphabetical, which would put "data" ahead of "data base"; longest first
    // lets the longer phrase match before its parts are replaced. Phrases of equal length keep
    // their stored order.
    std::stable_sort(ordered.begin(), ordered.end(),
                     [](const Ordered& a, const Ordered& b) { return a.length > b.length; });
    QString result = text;
    // Replacements build on one another: text put in by a longer phrase can be changed again by a
    // shorter one that follows.
    for (const Ordered& item : ordered)
        result = WholePhraseReplacer::replace(item.entry->spoken, item.entry->replacement, result);
    return result;
}

} // namespace tavo

#include "processing/TranscriptionHistoryStore.h"

#include "core/AppPaths.h"
#include "core/NotificationCenter.h"
#include "processing/StoreJson.h"

#include <algorithm>

namespace tavo {

QString TranscriptionHistoryStore::defaultFileURL() {
    return AppPaths::applicationSupportFile(QStringLiteral("history.json"));
}

TranscriptionHistoryStore& TranscriptionHistoryStore::shared() {
    static TranscriptionHistoryStore store;
    return store;
}

TranscriptionHistoryStore::TranscriptionHistoryStore(const std::optional<QString>& fileURL)
    : file_(std::make_shared<JsonStoreFile>(fileURL.value_or(defaultFileURL()))) {
    auto loaded = file_->load<std::vector<TranscriptionRecord>>([](const QJsonDocument& document) {
        return StoreJson::decodeArray<TranscriptionRecord>(StoreJson::root(document), TranscriptionRecord::fromJson);
    });
    if (!loaded) return;
    records_ = std::move(*loaded);
    // The file is kept newest first, but a hand-edited or merged one need not be. The cap
    // waits for the next addition, so nothing is lost by merely opening the history.
    std::stable_sort(records_.begin(), records_.end(), [](const TranscriptionRecord& a, const TranscriptionRecord& b) {
        return a.createdAt > b.createdAt;
    });
}

void TranscriptionHistoryStore::add(const TranscriptionRecord& record) {
    records_.insert(records_.begin(), record);
    if (records_.size() > maximumRecords) records_.resize(maximumRecords);
    save();
}

void TranscriptionHistoryStore::remove(const QUuid& id) {
    std::erase_if(records_, [&](const TranscriptionRecord& record) { return record.id == id; });
    save();
}

void TranscriptionHistoryStore::clear() {
    records_.clear();
    save();
}

TranscriptionHistoryStore::~TranscriptionHistoryStore() { writer_.sync(); }

void TranscriptionHistoryStore::waitForPendingWrites() { writer_.sync(); }

void TranscriptionHistoryStore::save() {
    // Encoding a thousand long records and syncing the file takes milliseconds: on the queue,
    // from a copy (the texts are shared, not copied).
    const std::uint64_t generation = ++*latestSave_;
    writer_.async([file = file_, latest = latestSave_, generation, records = records_] {
        if (latest->load() != generation) return; // a newer state is waiting to be written
        file->save(QJsonDocument(StoreJson::encodeArray(records)));
    });
    NotificationCenter::shared().post(Notification::historyDidChange);
}

} // namespace tavo

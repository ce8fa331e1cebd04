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
    : file_(fileURL.value_or(defaultFileURL())) {
    auto loaded = file_.load<std::vector<TranscriptionRecord>>([](const QJsonDocument& document) {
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

void TranscriptionHistoryStore::save() {
    file_.save(QJsonDocument(StoreJson::encodeArray(records_)));
    NotificationCenter::shared().post(Notification::historyDidChange);
}

} // namespace tavo

#include "processing/TranscriptionHistoryStore.h"

#include "core/AppPaths.h"
#include "core/NotificationCenter.h"
#include "core/ProcessEnd.h"
#include "processing/StoreJson.h"

#include <algorithm>

namespace tavo {
namespace {

std::vector<TranscriptionRecord> load(JsonStoreFile& file) {
    auto loaded = file.load<std::vector<TranscriptionRecord>>([](const QJsonDocument& document) {
        return StoreJson::decodeArray<TranscriptionRecord>(StoreJson::root(document), TranscriptionRecord::fromJson);
    });
    if (!loaded) return {};
    // The file is kept newest first, but a hand-edited or merged one need not be. The cap
    // waits for the next addition, so nothing is lost by merely opening the history.
    std::stable_sort(loaded->begin(), loaded->end(), [](const TranscriptionRecord& a, const TranscriptionRecord& b) {
        return a.createdAt > b.createdAt;
    });
    return std::move(*loaded);
}

} // namespace

QString TranscriptionHistoryStore::defaultFileURL() {
    return AppPaths::applicationSupportFile(QStringLiteral("history.json"));
}

TranscriptionHistoryStore& TranscriptionHistoryStore::shared() {
    static TranscriptionHistoryStore store;
    // The application ends without destructors: the last writes are made then.
    static const bool finishedAtEnd = (ProcessEnd::finishAtProcessEnd([] { store.waitForPendingWrites(); }), true);
    (void)finishedAtEnd;
    return store;
}

TranscriptionHistoryStore::TranscriptionHistoryStore(const std::optional<QString>& fileURL)
    : file_(std::make_shared<JsonStoreFile>(fileURL.value_or(defaultFileURL()))),
      // Encoding a thousand long records and syncing the file takes milliseconds: on the queue,
      // from a copy (the texts are shared, not copied).
      edits_(
          file_, QStringLiteral("tavo.history"),
          [](const Records& records) { return QJsonDocument(StoreJson::encodeArray(records)); }, load(*file_)) {}

TranscriptionHistoryStore::~TranscriptionHistoryStore() = default;

void TranscriptionHistoryStore::add(const TranscriptionRecord& record) {
    edits_.changeNow([&record](Records& records) {
        records.insert(records.begin(), record);
        if (records.size() > maximumRecords) records.resize(maximumRecords);
    });
    NotificationCenter::shared().post(Notification::historyDidChange);
}

void TranscriptionHistoryStore::remove(const QUuid& id, Deleted deleted) {
    removeWhenWritten({id}, std::move(deleted));
}

void TranscriptionHistoryStore::clear(Deleted deleted) {
    std::vector<QUuid> ids;
    ids.reserve(records().size());
    for (const TranscriptionRecord& record : records())
        ids.push_back(record.id);
    removeWhenWritten(std::move(ids), std::move(deleted));
}

void TranscriptionHistoryStore::removeWhenWritten(std::vector<QUuid> ids, Deleted deleted) {
    std::sort(ids.begin(), ids.end());
    edits_.changeWhenWritten(
        [ids = std::move(ids)](Records& records) {
            std::erase_if(records, [&](const TranscriptionRecord& record) {
                return std::binary_search(ids.begin(), ids.end(), record.id);
            });
        },
        [file = file_, deleted = std::move(deleted)](const std::optional<QString>& failure) {
            if (!failure)
                NotificationCenter::shared().post(Notification::historyDidChange);
            else if (!deleted)
                file->reportFailedSave(*failure);
            if (deleted) deleted(failure);
        });
}

void TranscriptionHistoryStore::waitForPendingWrites() { edits_.waitForPendingWrites(); }

} // namespace tavo

#include "processing/TranscriptionHistoryStore.h"

#include "core/AppPaths.h"
#include "core/MainThread.h"
#include "core/NotificationCenter.h"
#include "core/ProcessEnd.h"
#include "processing/StoreJson.h"

#include <QCoreApplication>
#include <QEvent>
#include <QThread>

#include <algorithm>

namespace tavo {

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

void TranscriptionHistoryStore::remove(const QUuid& id, FailedDeletion failed) {
    std::vector<TranscriptionRecord> removed;
    std::erase_if(records_, [&](const TranscriptionRecord& record) {
        if (record.id != id) return false;
        removed.push_back(record);
        return true;
    });
    pendingDeletions_.push_back({save(), std::move(removed), std::move(failed)});
}

void TranscriptionHistoryStore::clear(FailedDeletion failed) {
    std::vector<TranscriptionRecord> removed = std::move(records_);
    records_.clear();
    pendingDeletions_.push_back({save(), std::move(removed), std::move(failed)});
}

TranscriptionHistoryStore::~TranscriptionHistoryStore() { waitForPendingWrites(); }

void TranscriptionHistoryStore::waitForPendingWrites() {
    writer_.sync();
    // And what the writes answered: a failure is settled, and told, before this returns.
    if (replies_.thread() == QThread::currentThread()) QCoreApplication::sendPostedEvents(&replies_, QEvent::MetaCall);
}

std::uint64_t TranscriptionHistoryStore::save() {
    // Encoding a thousand long records and syncing the file takes milliseconds: on the queue,
    // from a copy (the texts are shared, not copied).
    const std::uint64_t generation = ++*latestSave_;
    writer_.async([this, file = file_, latest = latestSave_, generation, records = records_] {
        if (latest->load() != generation) return; // a newer state is waiting to be written
        const std::optional<QString> failure = file->write(QJsonDocument(StoreJson::encodeArray(records)));
        postToMain(&replies_, [this, generation, failure] { written(generation, failure); });
    });
    NotificationCenter::shared().post(Notification::historyDidChange);
    return generation;
}

void TranscriptionHistoryStore::written(std::uint64_t generation, const std::optional<QString>& failure) {
    // A write holds every change made before it, the skipped ones too.
    const auto settled =
        std::stable_partition(pendingDeletions_.begin(), pendingDeletions_.end(),
                              [&](const PendingDeletion& deletion) { return deletion.generation > generation; });
    std::vector<PendingDeletion> deletions(std::make_move_iterator(settled),
                                           std::make_move_iterator(pendingDeletions_.end()));
    pendingDeletions_.erase(settled, pendingDeletions_.end());
    if (!failure) return;
    std::vector<FailedDeletion> toTell;
    bool restored = false;
    for (PendingDeletion& deletion : deletions) {
        // The file still holds them: so does the list.
        for (TranscriptionRecord& record : deletion.removed) {
            const bool listed = std::any_of(records_.begin(), records_.end(),
                                            [&](const TranscriptionRecord& r) { return r.id == record.id; });
            if (listed) continue;
            records_.push_back(std::move(record));
            restored = true;
        }
        if (deletion.failed) toTell.push_back(std::move(deletion.failed));
    }
    if (restored) {
        std::stable_sort(
            records_.begin(), records_.end(),
            [](const TranscriptionRecord& a, const TranscriptionRecord& b) { return a.createdAt > b.createdAt; });
        NotificationCenter::shared().post(Notification::historyDidChange);
    }
    if (toTell.empty())
        file_->reportFailedSave(*failure);
    else
        for (const FailedDeletion& tell : toTell)
            tell(*failure);
}

} // namespace tavo

#pragma once

#include "core/SerialQueue.h"
#include "processing/JsonStoreFile.h"
#include "processing/TranscriptionRecord.h"

#include <QString>
#include <QUuid>

#include <atomic>
#include <cstdint>
#include <memory>
#include <optional>
#include <vector>

namespace tavo {

// The user's recent transcripts ("history.json"): dictations, transcribed files and meetings,
// newest first, at most 1,000 after an addition. Lives on the main thread; every change is
// announced at once with "TavoHistoryDidChange" and written on a queue of its own ("tavo.history"),
// so a dictation never waits for the disk: writes are whole, in order, and only the newest of
// several waiting ones is made. The store waits for the last one when it goes.
class TranscriptionHistoryStore {
public:
    static constexpr std::size_t maximumRecords = 1000;

    static QString defaultFileURL();
    static TranscriptionHistoryStore& shared();

    // Absent location: the default file. The records are read newest first; records made in
    // the same second keep their order in the file.
    explicit TranscriptionHistoryStore(const std::optional<QString>& fileURL = std::nullopt);
    ~TranscriptionHistoryStore();
    TranscriptionHistoryStore(const TranscriptionHistoryStore&) = delete;
    TranscriptionHistoryStore& operator=(const TranscriptionHistoryStore&) = delete;

    const std::vector<TranscriptionRecord>& records() const { return records_; }
    const QString& storageURL() const { return file_->path(); }

    // Puts the record first and drops the oldest beyond the cap.
    void add(const TranscriptionRecord& record);
    void remove(const QUuid& id);
    void clear();

    // Blocks until the file holds every change made so far.
    void waitForPendingWrites();

private:
    void save();

    std::shared_ptr<JsonStoreFile> file_;
    std::vector<TranscriptionRecord> records_;
    std::shared_ptr<std::atomic<std::uint64_t>> latestSave_ = std::make_shared<std::atomic<std::uint64_t>>(0);
    SerialQueue writer_{QStringLiteral("tavo.history"), SerialQueue::Priority::utility};
};

} // namespace tavo

#pragma once

#include "core/SerialQueue.h"
#include "processing/JsonStoreFile.h"
#include "processing/TranscriptionRecord.h"

#include <QObject>
#include <QString>
#include <QUuid>

#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

namespace tavo {

// The user's recent transcripts ("history.json"): dictations, transcribed files and meetings,
// newest first, at most 1,000 after an addition. Lives on the main thread; every change is
// announced at once with "TavoHistoryDidChange" and written on a queue of its own ("tavo.history"),
// so a dictation never waits for the disk: writes are whole, in order, and only the newest of
// several waiting ones is made. The store waits for the last one when it goes. A deletion that
// could not be written is undone, the records coming back, and told to whoever asked for it; an
// addition that could not be written is told to the user once.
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

    // Why a deletion could not be saved, on the main thread, after the records came back.
    using FailedDeletion = std::function<void(const QString& reason)>;

    // Puts the record first and drops the oldest beyond the cap.
    void add(const TranscriptionRecord& record);
    void remove(const QUuid& id, FailedDeletion failed = {});
    void clear(FailedDeletion failed = {});

    // Blocks until the file holds every change made so far, or a failure to write one is settled.
    void waitForPendingWrites();

private:
    struct PendingDeletion {
        std::uint64_t generation;
        std::vector<TranscriptionRecord> removed;
        FailedDeletion failed;
    };

    std::uint64_t save();
    void written(std::uint64_t generation, const std::optional<QString>& failure);

    std::shared_ptr<JsonStoreFile> file_;
    std::vector<TranscriptionRecord> records_;
    std::vector<PendingDeletion> pendingDeletions_;
    QObject replies_; // the writer's answers come back through it while the store lives
    std::shared_ptr<std::atomic<std::uint64_t>> latestSave_ = std::make_shared<std::atomic<std::uint64_t>>(0);
    SerialQueue writer_{QStringLiteral("tavo.history"), SerialQueue::Priority::utility};
};

} // namespace tavo

#pragma once

#include "processing/JsonStoreFile.h"
#include "processing/QueuedStoreEdits.h"
#include "processing/TranscriptionRecord.h"

#include <QString>
#include <QUuid>

#include <functional>
#include <memory>
#include <optional>
#include <vector>

namespace tavo {

// The user's recent transcripts ("history.json"): dictations, transcribed files and meetings,
// newest first, at most 1,000 after an addition. Lives on the main thread; every change is
// written on a queue of its own ("tavo.history"), so a dictation never waits for the disk: writes
// are whole, in order, and only the newest of several waiting ones is made. The store waits for
// the last one when it goes. An addition is served and announced with "TavoHistoryDidChange" at
// once; one that could not be written is told to the user once. A deletion is served and
// announced once the file no longer holds the records, so the list never hides what is still on
// disk; one that could not be written leaves the records and is told to whoever asked for it.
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

    const std::vector<TranscriptionRecord>& records() const { return edits_.contents(); }
    const QString& storageURL() const { return file_->path(); }

    // How a deletion went, on the main thread: nothing once the records are gone from the file
    // and the list, or why it could not be saved (the records are still listed).
    using Deleted = std::function<void(const std::optional<QString>& failure)>;

    // Puts the record first and drops the oldest beyond the cap.
    void add(const TranscriptionRecord& record);
    void remove(const QUuid& id, Deleted deleted = {});
    // Removes the records listed now; a dictation added while the file is written stays.
    void clear(Deleted deleted = {});

    // Blocks until the file holds every change made so far, or a failure to write one is settled.
    void waitForPendingWrites();

private:
    using Records = std::vector<TranscriptionRecord>;

    void removeWhenWritten(std::vector<QUuid> ids, Deleted deleted);

    std::shared_ptr<JsonStoreFile> file_;
    QueuedStoreEdits<Records> edits_;
};

} // namespace tavo

#pragma once

#include "processing/JsonStoreFile.h"
#include "processing/TranscriptionRecord.h"

#include <QString>
#include <QUuid>

#include <optional>
#include <vector>

namespace tavo {

// The user's recent transcripts ("history.json"): dictations, transcribed files and meetings,
// newest first, at most 1,000 after an addition. Lives on the main thread; every change is
// saved at once and announced with "TavoHistoryDidChange", also when the write failed.
class TranscriptionHistoryStore {
public:
    static constexpr std::size_t maximumRecords = 1000;

    static QString defaultFileURL();
    static TranscriptionHistoryStore& shared();

    // Absent location: the default file. The records are read newest first; records made in
    // the same second keep their order in the file.
    explicit TranscriptionHistoryStore(const std::optional<QString>& fileURL = std::nullopt);
    TranscriptionHistoryStore(const TranscriptionHistoryStore&) = delete;
    TranscriptionHistoryStore& operator=(const TranscriptionHistoryStore&) = delete;

    const std::vector<TranscriptionRecord>& records() const { return records_; }
    const QString& storageURL() const { return file_.path(); }

    // Puts the record first and drops the oldest beyond the cap.
    void add(const TranscriptionRecord& record);
    void remove(const QUuid& id);
    void clear();

private:
    void save();

    JsonStoreFile file_;
    std::vector<TranscriptionRecord> records_;
};

} // namespace tavo

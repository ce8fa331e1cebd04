#pragma once

#include "speech/ModelFileDownloader.h"

#include <chrono>

namespace tavo {

// The transfer of a speech model file (Whisper or Parakeet): the one model downloader, with
// the speech models' timeouts and words.
class TranscriptionModelFileDownloader : public ModelFileDownloader {
    Q_OBJECT
public:
    // No data for this long ends the transfer; so does a transfer longer than the second (what
    // arrived stays in the part and the next attempt continues it).
    static constexpr std::chrono::seconds requestTimeout{120};
    static constexpr std::chrono::seconds resourceTimeout{3600};

    static const QString& integrityFailure();

    explicit TranscriptionModelFileDownloader(QObject* parent = nullptr);

    void download(const QUrl& from, const QString& destination, std::int64_t size, ProgressHandler progress,
                  Completion completion);
};

} // namespace tavo

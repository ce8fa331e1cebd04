#pragma once

#include "speech/ModelFileDownloader.h"

#include <chrono>

namespace tavo {

// The transfer of one voice-model file: the one model downloader, with the voice model's words
// and no limit on the whole transfer (a slow connection may take as long as it needs; no data
// for two minutes still ends it). What it leaves in "<destination>.part" is unverified apart
// from the digest it computed: the caller checks size and digest before moving it into place.
class VoiceModelFileDownloader : public ModelFileDownloader {
    Q_OBJECT
public:
    static constexpr std::chrono::seconds idleTimeout{120};

    static const QString& cancellationMessage();

    explicit VoiceModelFileDownloader(QObject* parent = nullptr);

    void download(const QUrl& from, const QString& destination, std::int64_t expectedSize, ProgressHandler progress,
                  Completion completion);
};

} // namespace tavo

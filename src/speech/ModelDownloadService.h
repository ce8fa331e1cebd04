#pragma once

#include "core/TranscriptionModel.h"
#include "speech/ModelDownload.h"

#include <QUrl>

#include <memory>

namespace tavo {

// Starts the verified downloads of catalogue models from one model hub (the public hub unless
// a mirror or a test gives another address). The caller owns each returned download.
class ModelDownloadService {
public:
    explicit ModelDownloadService(QUrl hub = defaultModelHub()) : hub_(std::move(hub)) {}

    // A Whisper model's file; a Parakeet model completes with "This is not a downloadable
    // Whisper model." and touches nothing.
    std::unique_ptr<ModelDownload> downloadWhisperModel(TranscriptionModelID model,
                                                        ModelDownload::ProgressHandler progress,
                                                        ModelDownload::Completion completion) const;
    // Any catalogue model's file, by the same machinery.
    std::unique_ptr<ModelDownload> downloadModelFile(TranscriptionModelID model,
                                                     ModelDownload::ProgressHandler progress,
                                                     ModelDownload::Completion completion) const;

    const QUrl& hub() const { return hub_; }

private:
    QUrl hub_;
};

} // namespace tavo

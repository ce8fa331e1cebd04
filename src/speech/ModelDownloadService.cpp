/*
 * Turns a catalogue model into a ModelDownload that is already under way or already refused;
 * either way the outcome comes through the completion. The Whisper entry only filters, then
 * delegates.
 */
#include "speech/ModelDownloadService.h"

namespace tavo {

std::unique_ptr<ModelDownload> ModelDownloadService::downloadWhisperModel(TranscriptionModelID model,
                                                                          ModelDownload::ProgressHandler progress,
                                                                          ModelDownload::Completion completion) const {
    if (isParakeet(model)) {
        // An empty file is enough: refuse() goes straight from idle to finished without reading
        // it, and progress is never called.
        auto refused = std::make_unique<ModelDownload>(PublishedModelFile{});
        refused->refuse(TavoError(QStringLiteral("This is not a downloadable Whisper model.")), std::move(completion));
        return refused;
    }
    return downloadModelFile(model, std::move(progress), std::move(completion));
}

std::unique_ptr<ModelDownload> ModelDownloadService::downloadModelFile(TranscriptionModelID model,
                                                                       ModelDownload::ProgressHandler progress,
                                                                       ModelDownload::Completion completion) const {
    auto download = std::make_unique<ModelDownload>(PublishedModelFile::of(model, hub_));
    // The callbacks come later through the event loop, and destroying the returned download first
    // drops them.
    download->start(std::move(progress), std::move(completion));
    return download;
}

} // namespace tavo

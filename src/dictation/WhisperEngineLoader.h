#pragma once

#include "dictation/RecognitionEngine.h"
#include "speech/ModelDownloadService.h"

namespace tavo {

// Whisper models: the verified download of the model file, then a whisper.cpp context created
// on the transcription queue.
class WhisperEngineLoader final : public RecognitionEngineLoader {
public:
    explicit WhisperEngineLoader(ModelDownloadService service = ModelDownloadService());

    bool isInstalled(TranscriptionModelID model) override;
    std::unique_ptr<PreparationTask> prepare(TranscriptionModelID model, SerialQueue& transcribeQueue,
                                             Callbacks callbacks) override;

    // The share of a download done: completed ÷ total within 0…1, and 0 while the total is unknown.
    static double fraction(std::int64_t completedBytes, std::int64_t totalBytes);

private:
    ModelDownloadService service_;
};

} // namespace tavo

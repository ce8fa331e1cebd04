#pragma once

#include "dictation/RecognitionEngine.h"

#include <memory>

namespace tavo {

// Hands each model to the loader of its family: Parakeet or Whisper (a missing one fails).
class ModelEngineLoader final : public RecognitionEngineLoader {
public:
    ModelEngineLoader(std::unique_ptr<RecognitionEngineLoader> parakeet,
                      std::unique_ptr<RecognitionEngineLoader> whisper);

    bool isInstalled(TranscriptionModelID model) override;
    std::unique_ptr<PreparationTask> prepare(TranscriptionModelID model, SerialQueue& transcribeQueue,
                                             Callbacks callbacks) override;

private:
    RecognitionEngineLoader* loaderFor(TranscriptionModelID model);

    std::unique_ptr<RecognitionEngineLoader> parakeet_;
    std::unique_ptr<RecognitionEngineLoader> whisper_;
};

} // namespace tavo

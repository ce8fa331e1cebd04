#include "dictation/ModelEngineLoader.h"

namespace tavo {

ModelEngineLoader::ModelEngineLoader(std::unique_ptr<RecognitionEngineLoader> parakeet,
                                     std::unique_ptr<RecognitionEngineLoader> whisper)
    : parakeet_(std::move(parakeet)), whisper_(std::move(whisper)) {}

RecognitionEngineLoader& ModelEngineLoader::loaderFor(TranscriptionModelID model) {
    return isParakeet(model) ? *parakeet_ : *whisper_;
}

bool ModelEngineLoader::isInstalled(TranscriptionModelID model) { return loaderFor(model).isInstalled(model); }

std::unique_ptr<PreparationTask> ModelEngineLoader::prepare(TranscriptionModelID model, SerialQueue& transcribeQueue,
                                                            Callbacks callbacks) {
    return loaderFor(model).prepare(model, transcribeQueue, std::move(callbacks));
}

} // namespace tavo

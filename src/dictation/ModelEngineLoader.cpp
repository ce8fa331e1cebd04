/*
 * Routes a call to one of two loaders by the model's family and passes back that loader's answer.
 * Both public methods go through the same choice, so a model is checked and prepared by the same
 * loader.
 */
#include "dictation/ModelEngineLoader.h"

namespace tavo {

ModelEngineLoader::ModelEngineLoader(std::unique_ptr<RecognitionEngineLoader> parakeet,
                                     std::unique_ptr<RecognitionEngineLoader> whisper)
    : parakeet_(std::move(parakeet)), whisper_(std::move(whisper)) {}

RecognitionEngineLoader* ModelEngineLoader::loaderFor(TranscriptionModelID model) {
    return isParakeet(model) ? parakeet_.get() : whisper_.get();
}

bool ModelEngineLoader::isInstalled(TranscriptionModelID model) {
    RecognitionEngineLoader* loader = loaderFor(model);
    // With no loader for the family the model counts as not installed.
    return loader && loader->isInstalled(model);
}

std::unique_ptr<PreparationTask> ModelEngineLoader::prepare(TranscriptionModelID model, SerialQueue& transcribeQueue,
                                                            Callbacks callbacks) {
    if (RecognitionEngineLoader* loader = loaderFor(model))
        return loader->prepare(model, transcribeQueue, std::move(callbacks));
    // A family this build cannot run: the model simply does not load.
    callbacks.failed(QStringLiteral("Tavo could not load the selected model into memory."));
    // The failure has already been reported by now, so the caller gets no task to cancel.
    return nullptr;
}

} // namespace tavo

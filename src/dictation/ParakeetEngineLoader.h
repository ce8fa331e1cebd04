#pragma once

#include "core/SerialQueue.h"
#include "dictation/RecognitionEngine.h"

#include <memory>

namespace tavo {

class ParakeetEngine;

// Parakeet models: fetched and loaded by the on-device recogniser, one preparation at a time on
// a queue of their own. A superseded preparation is asked to stop and reports nothing more.
class ParakeetEngineLoader final : public RecognitionEngineLoader {
public:
    explicit ParakeetEngineLoader(std::shared_ptr<ParakeetEngine> engine);
    ~ParakeetEngineLoader() override;

    bool isInstalled(TranscriptionModelID model) override;
    std::unique_ptr<PreparationTask> prepare(TranscriptionModelID model, SerialQueue& transcribeQueue,
                                             Callbacks callbacks) override;

private:
    std::shared_ptr<ParakeetEngine> engine_;
    SerialQueue queue_{QStringLiteral("tavo.parakeet-prepare")};
};

} // namespace tavo

#pragma once

#include "core/ProcessorLoad.h"
#include "speech/EngineThreads.h"
#include "speech/ModelFileIntegrity.h"
#include "speech/ParakeetRecognizer.h"

#include <QString>

#include <memory>

struct parakeet_context;

namespace tavo {

// A Parakeet model file loaded with whisper.cpp's Parakeet API. The weights are read-only
// once loaded, so every recogniser made here shares them and keeps only its own working
// state (mel frames, encoder output, LSTM state).
class GgmlParakeetModels : public ParakeetModels, public std::enable_shared_from_this<GgmlParakeetModels> {
public:
    // Loads a file that has passed its size and digest check (the loader aborts the process on
    // some corrupt files). Recognisers made over the models compute with up to `threads`
    // threads: fewer on a machine other programs keep busy, and one for a live preview's pass
    // beside a running final pass (see EngineThreads).
    // Throws TavoError when the file cannot be loaded.
    static std::shared_ptr<GgmlParakeetModels> loadFile(const VerifiedModelFile& file,
                                                        int threads = defaultThreadCount());
    ~GgmlParakeetModels() override;
    GgmlParakeetModels(const GgmlParakeetModels&) = delete;
    GgmlParakeetModels& operator=(const GgmlParakeetModels&) = delete;

    std::unique_ptr<ParakeetRecognizer> makeRecognizer(RecognizerUse use = RecognizerUse::finalPass) const override;

    parakeet_context* context() const { return context_; }
    int decoderLayerCount() const { return decoderLayers_; }
    // The threads of a pass that runs alone on an idle machine.
    int threadCount() const { return threads_.passThreads(); }
    // Shared by every recogniser over these models, so their passes share the cores.
    EngineThreads& threads() const { return threads_; }

    // EngineThreads::forPass of the active cores.
    static int defaultThreadCount();

    // Silences the library's own logging, which would otherwise fill standard error.
    static void silenceLibraryLog();

private:
    // Only loadFile() can make this key: models are always owned by a shared pointer.
    struct Loaded {
        explicit Loaded() = default;
    };

public:
    GgmlParakeetModels(Loaded, parakeet_context* context, int decoderLayers, int threads);

private:
    parakeet_context* context_;
    int decoderLayers_;
    ProcessorLoad load_;
    mutable EngineThreads threads_;
};

} // namespace tavo

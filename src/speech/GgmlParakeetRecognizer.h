#pragma once

#include "speech/ParakeetRecognizer.h"

#include <memory>
#include <mutex>

struct parakeet_state;

namespace tavo {

class GgmlParakeetModels;

// A recogniser over shared Parakeet models with a working state of its own.
class GgmlParakeetRecognizer : public ParakeetRecognizer {
public:
    // Throws TavoError when the working state cannot be allocated.
    GgmlParakeetRecognizer(std::shared_ptr<const GgmlParakeetModels> models, RecognizerUse use);
    ~GgmlParakeetRecognizer() override;

    QString transcribe(std::span<const float> samples, const DecoderState& state, std::stop_token stop) override;
    int decoderLayerCount() const override;
    void release() override;

    // Shorter recordings are padded with silence to this length (0.5 s, the first live pass):
    // the engine normalises each mel band over the recording's frames and divides by zero
    // for a handful of them.
    static constexpr std::size_t minimumSamples = 8000;

private:
    std::shared_ptr<const GgmlParakeetModels> models_;
    RecognizerUse use_;
    mutable std::mutex mutex_;
    parakeet_state* state_;
};

} // namespace tavo

#pragma once

#include "speech/EngineThreads.h"

#include <QString>

#include <exception>
#include <memory>
#include <span>
#include <stop_token>

namespace tavo {

// A decoder state of the transducer's prediction network. Every transcription starts from a
// fresh one, so no pass carries context from an earlier one.
struct DecoderState {
    int layerCount = 2;
};

// Thrown by a recogniser whose transcription was cancelled through its stop token.
class RecognitionCancelled : public std::exception {
public:
    const char* what() const noexcept override { return "The transcription was cancelled."; }
};

// One speech recogniser over loaded Parakeet models. Its calls are serialised: it may be
// used from any thread, one transcription at a time.
class ParakeetRecognizer {
public:
    virtual ~ParakeetRecognizer() = default;

    // Transcribes 16 kHz mono samples with `state` and no language hint; returns the raw
    // text. Throws RecognitionCancelled once `stop` is requested, or another exception
    // (TavoError for the engine's own failures).
    virtual QString transcribe(std::span<const float> samples, const DecoderState& state,
                               std::stop_token stop = {}) = 0;
    virtual int decoderLayerCount() const = 0;
    // Frees the recogniser's working memory; later transcriptions fail.
    virtual void release() = 0;
};

// The models of one Parakeet version, loaded once and shared by every recogniser made over
// them (the final transcriptions' and each live session's).
class ParakeetModels {
public:
    virtual ~ParakeetModels() = default;
    // A recogniser with default settings for `use`; throws when its working memory cannot be
    // set up.
    virtual std::unique_ptr<ParakeetRecognizer> makeRecognizer(RecognizerUse use = RecognizerUse::finalPass) const = 0;
};

} // namespace tavo

#pragma once

#include "voice/VoiceSynthesisRuntime.h"

#include <atomic>
#include <chrono>
#include <cstdint>
#include <optional>

namespace tavo::test {

// A deterministic stand-in for the voice runtime: speech-like harmonic audio at 24 kHz whose
// pitch and level follow the reference recording, one token per few characters of text and
// 80 ms of audio per token, with leading and trailing silence like a real model. The speaker
// embedding is the normalised autocorrelation of the audio, so sections generated for one
// reference come out alike. Faults can be injected; counters show what the engine asked for.
class SyntheticVoiceRuntime : public VoiceSynthesisRuntime {
public:
    struct Settings {
        std::uint32_t seed = 1;
        int charactersPerToken = 3;
        double secondsPerToken = 0.08;
        int tokensPerAudioEvent = 6;
        std::chrono::microseconds tokenDelay{0};
        bool failAtLoad = false;
        std::optional<int> failAtToken; // counted over the runtime's whole life, from 1
        bool produceNothing = false;
    };

    SyntheticVoiceRuntime() = default;
    explicit SyntheticVoiceRuntime(Settings settings) : settings_(settings) {}

    std::unique_ptr<VoiceModel> loadModel(const QString& folder) override;

    Settings settings_;
    std::atomic<int> loads{0};
    std::atomic<int> conditionings{0};
    std::atomic<int> generations{0};
    std::atomic<int> tokens{0};
    std::atomic<std::int64_t> samplesGenerated{0};
};

// The embedding the synthetic runtime gives a recording.
std::vector<float> syntheticSpeakerEmbedding(std::span<const float> samples);

} // namespace tavo::test

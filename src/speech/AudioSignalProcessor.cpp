/*
 * Raises the level of a quiet recording by one gain taken from its loudest sample, for the
 * soft-speech profile only; other input comes back unchanged.
 */
#include "speech/AudioSignalProcessor.h"

#include "core/Settings.h"

#include <algorithm>
#include <cmath>

namespace tavo::AudioSignalProcessor {

std::vector<float> prepareForFinalTranscription(std::vector<float> samples) {
    return prepareForFinalTranscription(std::move(samples), Settings::speechProfile());
}

std::vector<float> prepareForFinalTranscription(std::vector<float> samples, SpeechProfile profile) {
    if (profile != SpeechProfile::softSpeech || samples.empty()) return samples;
    float peak = 0.0f;
    for (const float sample : samples)
        peak = std::max(peak, std::fabs(sample));
    if (!(peak > 0.001f && peak < 0.35f)) return samples;
    // A peak of 0.3 gets a gain of 2.4 and reaches 0.72; below 0.18 the limit of 4 applies, so 0.1
    // only reaches 0.4.
    const float gain = std::min(0.72f / peak, 4.0f);
    for (float& sample : samples)
        sample = std::clamp(gain * sample, -1.0f, 1.0f);
    return samples;
}

} // namespace tavo::AudioSignalProcessor

#pragma once

#include "core/SpeechProfile.h"

#include <vector>

namespace tavo::AudioSignalProcessor {

// The last conditioning before a finished take goes to an engine: with the "Quiet Voice"
// speech profile, a soft but not silent take is raised towards a comfortable level.
std::vector<float> prepareForFinalTranscription(std::vector<float> samples);

// The same step for a given profile: when 0.001 < peak < 0.35, every sample is multiplied by
// min(0.72 / peak, 4) and clamped to -1…1; otherwise the samples are returned unchanged.
std::vector<float> prepareForFinalTranscription(std::vector<float> samples, SpeechProfile profile);

} // namespace tavo::AudioSignalProcessor

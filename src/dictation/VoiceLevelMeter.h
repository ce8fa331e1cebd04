#pragma once

#include <span>

namespace tavo::VoiceLevelMeter {

// The one curve from a block of samples to a 0...1 level: -45 dBFS or quieter reads 0, -1 dBFS
// or louder reads 1, and the power 1.9 keeps quiet speech low on the scale. Pure; any thread.
double normalizedLevel(std::span<const float> samples);

} // namespace tavo::VoiceLevelMeter

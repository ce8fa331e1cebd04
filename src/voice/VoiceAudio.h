#pragma once

#include <QString>

#include <span>
#include <vector>

namespace tavo::VoiceAudio {

// Linear interpolation from one rate to another; enough for speech references, which the
// voice runtimes low-pass themselves.
std::vector<float> resampleLinear(std::span<const float> samples, int fromRate, int toRate);
// Any audio file FFmpeg reads, as mono float at `rate`. Throws TavoError.
std::vector<float> loadMono(const QString& path, int rate);

} // namespace tavo::VoiceAudio

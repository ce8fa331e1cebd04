/*
 * Brings a recording to the rate a voice model wants: the file is decoded to mono at the loader's
 * fixed rate, then resampled by linear interpolation.
 */
#include "voice/VoiceAudio.h"

#include "platform/AudioFileLoader.h"

#include <cmath>

namespace tavo::VoiceAudio {

std::vector<float> resampleLinear(std::span<const float> samples, int fromRate, int toRate) {
    // Without a usable rate change the samples are copied through as they are.
    if (fromRate <= 0 || toRate <= 0 || fromRate == toRate || samples.empty()) return {samples.begin(), samples.end()};
    const auto count = static_cast<std::size_t>(
        std::llround(static_cast<double>(samples.size()) * toRate / static_cast<double>(fromRate)));
    std::vector<float> out(count);
    const double step = static_cast<double>(fromRate) / toRate;
    // Samples 0, 3, 6 from 16000 to 24000 Hz give llround(4.5) = 5 outputs with a step of 2/3.
    // Output 1 reads position 0.67 and becomes 2; output 4 reads 2.67, past the last sample, and
    // holds 6.
    for (std::size_t i = 0; i < count; ++i) {
        const double at = static_cast<double>(i) * step;
        const auto k = std::min(static_cast<std::size_t>(at), samples.size() - 1);
        const double fraction = at - static_cast<double>(k);
        const float a = samples[k];
        const float b = k + 1 < samples.size() ? samples[k + 1] : a;
        out[i] = static_cast<float>(a + (b - a) * fraction);
    }
    return out;
}

std::vector<float> loadMono(const QString& path, int rate) {
    return resampleLinear(AudioFileLoader::load16kMono(path), AudioFileLoader::sampleRate, rate);
}

} // namespace tavo::VoiceAudio

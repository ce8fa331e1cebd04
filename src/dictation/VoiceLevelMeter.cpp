/*
 * Turns a block of samples into one loudness level by way of its root mean square and decibels.
 */
#include "dictation/VoiceLevelMeter.h"

#include <algorithm>
#include <cmath>

namespace tavo::VoiceLevelMeter {

double normalizedLevel(std::span<const float> samples) {
    if (samples.empty()) return 0;
    double sumOfSquares = 0;
    for (float sample : samples)
        sumOfSquares += double(sample) * double(sample);
    // A NaN sample makes this NaN, which the negated comparison below turns into 0.
    const double rms = std::sqrt(sumOfSquares / double(samples.size()));
    // Below this the microphone only hears its own noise floor.
    if (!(rms > 0.003)) return 0;
    const double decibels = 20 * std::log10(std::max(rms, 0.000001));
    // An rms of 0.1 is -20 dB: 25 / 44 is about 0.57, and the power brings it to about 0.34.
    const double v = std::clamp((decibels + 45) / 44, 0.0, 1.0);
    return std::pow(v, 1.9);
}

} // namespace tavo::VoiceLevelMeter

/*
 * Turns recorded blocks into bar heights in two steps: ingest only moves the targets, and
 * advanceFrame eases the drawn levels toward them, so blocks and frames may come at different
 * rates.
 */
#include "dictation/SignalMeterModel.h"

#include "dictation/VoiceLevelMeter.h"

#include <algorithm>
#include <cmath>

namespace tavo {

void SignalMeterModel::ingest(std::span<const float> samples) {
    if (samples.empty()) {
        targetLevels.fill(0);
        return;
    }
    const double level = VoiceLevelMeter::normalizedLevel(samples);
    // Lifts quiet speech so the bars visibly move while the user talks softly.
    const double shaped = level == 0 ? 0 : std::min(std::pow(level, 0.58) * 1.18, 1.0);
    std::shift_left(targetLevels.begin(), targetLevels.end(), 1);
    targetLevels.back() = shaped;
}

void SignalMeterModel::advanceFrame() {
    for (int k = 0; k < barCount; ++k) {
        const double gap = targetLevels[k] - levels[k];
        // From 0 toward 1 a bar reaches 0.68 after one tick and about 0.90 after two; from 1
        // toward 0 it is still at 0.76 after one.
        levels[k] += gap * (gap > 0 ? 0.68 : 0.24);
    }
}

MeterBar meterBar(int k, double level, double fullHeight, bool reduceMotion) {
    const double profile = SignalMeterModel::barProfile[std::clamp(k, 0, SignalMeterModel::barCount - 1)];
    // Bar 0 lights at 0.125 and bar 6 at 0.875.
    if (reduceMotion) return {profile * fullHeight, level >= (k + 1) * 0.125 ? 0.98 : 0.18};
    return {std::max(profile * fullHeight * (level * 0.92 + 0.08), 4.0), level * 0.48 + 0.52};
}

} // namespace tavo

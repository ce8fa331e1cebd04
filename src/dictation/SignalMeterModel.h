#pragma once

#include <array>
#include <span>

namespace tavo {

// Seven bars that scroll right to left, the newest block on the right.
struct SignalMeterModel {
    static constexpr int barCount = 7;
    // Relative height of each bar, left to right.
    static constexpr std::array<double, barCount> barProfile{0.56, 0.74, 0.90, 1.0, 0.86, 0.68, 0.52};

    std::array<double, barCount> levels{};
    std::array<double, barCount> targetLevels{};

    // One recorded block: its shaped level enters on the right; an empty block zeroes every target.
    void ingest(std::span<const float> samples);
    // One animation tick: each bar rises quickly and falls slowly toward its target.
    void advanceFrame();
};

struct MeterBar {
    double height = 0;
    double alpha = 0;
};

// Bar k at level `level` in a meter whose full bar height is `fullHeight`. Under reduce motion a
// bar keeps its full profile height and only lights up once the level reaches its step.
MeterBar meterBar(int k, double level, double fullHeight, bool reduceMotion);

} // namespace tavo

/*
 * Checks the arithmetic that turns blocks of audio samples into the sizes and opacities of the
 * voice displays. Synthetic blocks go through the level curve on its own and through the seven-bar
 * meter, while the halo is driven by setting its target directly. Halo and meter keep state
 * between steps: a new target or block changes nothing visible until the next advance, so the
 * order of calls decides the expected numbers.
 */
#include "dictation/SignalMeterModel.h"
#include "dictation/VoiceHaloModel.h"
#include "dictation/VoiceLevelMeter.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <vector>

using namespace tavo;

namespace {

std::vector<float> constant(float value, int count = 128) { return std::vector<float>(count, value); }

// The step of 0.31 radians gives about 20 samples per cycle, so 760 samples hold some 37 cycles
// and 100 samples about 5. A sine's root mean square is about 0.707 of its amplitude, while a
// constant block's equals its magnitude.
std::vector<float> sine(float amplitude, int count = 760) {
    std::vector<float> samples(count);
    for (int n = 0; n < count; ++n)
        samples[n] = amplitude * std::sin(0.31f * float(n));
    return samples;
}

TEST(VoiceLevelMeterTest, CurveFromSilenceToFullScale) {
    struct Case {
        const char* name;
        std::vector<float> samples;
        double expected;
        double tolerance;
    };
    // A tolerance of 0 demands exactly 0. The -1.5 row shows that sign is ignored and that the
    // result stops at 1.
    const Case cases[] = {
        {"no samples", {}, 0, 0},
        {"zeros", constant(0), 0, 0},
        {"noise floor 0.003", constant(0.003f), 0, 0},
        {"just above the floor", constant(0.006f), 0.00025, 0.00005},
        {"quiet 0.03", constant(0.03f), 0.122, 0.001},
        {"speech 0.12", constant(0.12f), 0.384, 0.001},
        {"full scale", constant(1.0f), 1, 1e-12},
        {"over full scale", constant(-1.5f), 1, 1e-12},
        {"quiet sine", sine(0.08f), 0.225, 0.002},
        {"loud sine", sine(0.55f), 0.712, 0.002},
    };
    for (const Case& c : cases) {
        const double level = VoiceLevelMeter::normalizedLevel(c.samples);
        EXPECT_NEAR(level, c.expected, c.tolerance) << c.name;
        EXPECT_GE(level, 0) << c.name;
        EXPECT_LE(level, 1) << c.name;
    }
    // Louder always reads higher across the speaking range.
    double previous = 0;
    // Runs 23 amplitudes, the last about 0.88, so the curve is never compared where it has already
    // flattened at 1.
    for (float amplitude = 0.0065f; amplitude < 0.9f; amplitude *= 1.25f) {
        const double level = VoiceLevelMeter::normalizedLevel(constant(amplitude));
        EXPECT_GT(level, previous) << amplitude;
        previous = level;
    }
}

TEST(VoiceLevelMeterTest, NonFiniteSamplesNeverEscapeTheRange) {
    const std::vector<float> broken{NAN, 0.1f, INFINITY};
    const double level = VoiceLevelMeter::normalizedLevel(broken);
    EXPECT_FALSE(std::isnan(level));
    EXPECT_GE(level, 0);
    EXPECT_LE(level, 1);
}

TEST(VoiceHaloModelTest, InnerRingLeadsWhileRisingAndBothSettleBack) {
    VoiceHaloModel halo;
    halo.targetLevel = 0.2;
    halo.advance();
    // From rest, one step covers 45% of the gap for the inner ring (0.2 * 0.45 = 0.09) and 28% for
    // the outer (0.2 * 0.28 = 0.056).
    EXPECT_NEAR(halo.innerLevel, 0.09, 1e-12);
    EXPECT_NEAR(halo.outerLevel, 0.056, 1e-12);
    for (int i = 0; i < 5; ++i) {
        halo.advance();
        EXPECT_GT(halo.innerLevel, halo.outerLevel);
    }
    halo.targetLevel = 0;
    halo.advance();
    // Falling: inner loses 22% of its height, outer 14%.
    const double inner = halo.innerLevel;
    const double outer = halo.outerLevel;
    halo.advance();
    EXPECT_NEAR(halo.innerLevel, inner * 0.78, 1e-12);
    EXPECT_NEAR(halo.outerLevel, outer * 0.86, 1e-12);
}

TEST(VoiceHaloModelTest, ReduceMotionKeepsRadiiAndFollowsWithColour) {
    VoiceHaloModel quiet;
    // The middle value is the outer ring's level and 0.9 the inner's, as the radii below show:
    // 24.5 + 2 * 0.7 = 25.9 and 19.5 + 2.5 * 0.9 = 21.75.
    VoiceHaloModel loud{0.9, 0.7, 0.9};
    const HaloRings still = haloRings(loud, true);
    EXPECT_DOUBLE_EQ(still.outer.radius, 24.5);
    EXPECT_DOUBLE_EQ(still.inner.radius, 19.5);
    EXPECT_GT(still.outer.accentAlpha, haloRings(quiet, true).outer.accentAlpha);

    const HaloRings moving = haloRings(loud, false);
    EXPECT_DOUBLE_EQ(moving.outer.radius, 24.5 + 2 * 0.7);
    EXPECT_DOUBLE_EQ(moving.inner.radius, 19.5 + 2.5 * 0.9);
    EXPECT_DOUBLE_EQ(moving.outer.accentWidth, 0.7 + 1.7);
    EXPECT_DOUBLE_EQ(moving.outer.backingWidth, 0.7 + 1.7 + 1.5);
    EXPECT_DOUBLE_EQ(moving.inner.accentAlpha, 0.9 * 0.46 + 0.52);
    // The widest ring stays inside the 58-point view.
    const HaloRings widest = haloRings({1, 1, 1}, false);
    // Half the stroke lies outside the radius. At full level the radius is 24.5 + 2 = 26.5, which
    // leaves 2.5 of the 29 for that half.
    EXPECT_LE(widest.outer.radius + widest.outer.backingWidth / 2, 29);
}

TEST(SignalMeterModelTest, BarsScrollRightToLeftAndEase) {
    SignalMeterModel meter;
    const auto highest = [&] { return *std::max_element(meter.levels.begin(), meter.levels.end()); };
    meter.ingest(sine(0.08f));
    meter.advanceFrame();
    EXPECT_NEAR(highest(), 0.34, 0.01);
    meter.ingest(sine(0.55f));
    meter.advanceFrame();
    EXPECT_NEAR(highest(), 0.77, 0.01);
    EXPECT_EQ(highest(), meter.levels.back()) << "the newest block is on the right";
    EXPECT_GT(meter.levels[5], 0) << "the older block moved one bar left";

    // An empty block silences every target at once; bars fall slowly.
    meter.ingest({});
    for (double target : meter.targetLevels)
        EXPECT_EQ(target, 0);
    // Clearing the targets leaves the drawn levels alone; the next frame then takes 24% off the
    // bar.
    const double before = meter.levels.back();
    meter.advanceFrame();
    EXPECT_NEAR(meter.levels.back(), before * 0.76, 1e-12);
}

TEST(SignalMeterModelTest, AlternatingBlocksKeepTheBarsApart) {
    SignalMeterModel meter;
    const std::vector<float> loud = sine(0.48f, 100);
    const std::vector<float> soft = sine(0.035f, 100);
    // Seven blocks for seven bars: the four even turns are loud and the three odd ones soft, so
    // neighbours must differ.
    for (int i = 0; i < 7; ++i) {
        meter.ingest(i % 2 == 0 ? loud : soft);
        meter.advanceFrame();
    }
    const auto [low, high] = std::minmax_element(meter.levels.begin(), meter.levels.end());
    EXPECT_GT(*high - *low, 0.25);
    EXPECT_EQ(meter.levels.size(), 7u);
    EXPECT_EQ(meter.targetLevels.size(), 7u);
    for (double target : meter.targetLevels)
        EXPECT_LE(target, 1);
}

TEST(SignalMeterModelTest, BarGeometry) {
    const double fullHeight = 32;
    struct Case {
        int k;
        double level;
        bool reduceMotion;
        double height;
        double alpha;
    };
    // With motion, the fraction of a bar's own maximum is 0.08 + 0.92 * level: level 0.5 gives
    // 0.54, and level 0 gives 0.08 * 32 = 2.56, raised to 4. Alpha is 0.52 + 0.48 * level. With
    // reduced motion the height stays at the maximum and alpha switches between 0.18 and 0.98 once
    // the level reaches the bar's step, equality included.
    const Case cases[] = {
        {3, 0, false, 4, 0.52}, // never thinner than 4
        {3, 1, false, 32, 1},   // the tallest bar at full level
        {0, 0.5, false, 0.56 * 32 * (0.46 + 0.08), 0.76},
        {0, 0.125, true, 0.56 * 32, 0.98}, // reaches its step
        {6, 0.8, true, 0.52 * 32, 0.18},   // not yet at 0.875
        {6, 0.875, true, 0.52 * 32, 0.98},
    };
    for (const Case& c : cases) {
        const MeterBar bar = meterBar(c.k, c.level, fullHeight, c.reduceMotion);
        EXPECT_NEAR(bar.height, c.height, 1e-9) << c.k << " " << c.level;
        EXPECT_NEAR(bar.alpha, c.alpha, 1e-9) << c.k << " " << c.level;
    }
}

} // namespace

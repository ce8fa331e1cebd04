/*
 * Turns sections handed in one at a time into samples that are final as soon as they are returned.
 * consume first evens out a section on its own (trim, loudness, peak), then mixes its start into
 * pendingTail_ and lets holdTail keep back a new tail. pendingTail_ and targetRMS_ carry over from
 * call to call, so sections must come in playing order, with finish last to collect what is still
 * held.
 */
#include "voice/VoiceSectionJoiner.h"

#include <algorithm>
#include <cmath>

namespace tavo {
namespace {

// The fraction is cut off, but the result is at least 1. At 24000 Hz the crossfade is 2880
// samples, the padding 600 and the ramp 120.
int countFor(int sampleRate, double seconds) { return std::max(1, static_cast<int>(sampleRate * seconds)); }

float rms(std::span<const float> samples) {
    if (samples.empty()) return 0;
    float sum = 0;
    for (const float x : samples)
        sum += x * x;
    return std::sqrt(sum / static_cast<float>(samples.size()));
}

} // namespace

VoiceSectionJoiner::VoiceSectionJoiner(int sampleRate)
    : crossfade_(countFor(sampleRate, 0.12)), edgePadding_(countFor(sampleRate, 0.025)),
      ramp_(countFor(sampleRate, 0.005)) {}

std::vector<float> VoiceSectionJoiner::trimEdgeSilence(std::span<const float> x) const {
    if (x.empty()) return {};
    // An RMS of 0.1 gives a threshold of 0.008. Without the 0.001 floor an all-zero section would
    // get a threshold of 0, which every sample meets.
    const float threshold = std::clamp(0.08f * rms(x), 0.001f, 0.02f);
    const auto audible = [threshold](float v) { return std::fabs(v) >= threshold; };
    const auto first = std::find_if(x.begin(), x.end(), audible);
    if (first == x.end()) return {};
    const auto last = std::find_if(x.rbegin(), x.rend(), audible);
    const auto firstIndex = static_cast<std::ptrdiff_t>(first - x.begin());
    const auto lastIndex = static_cast<std::ptrdiff_t>(x.size()) - 1 - (last - x.rbegin());
    const std::ptrdiff_t from = std::max<std::ptrdiff_t>(0, firstIndex - edgePadding_);
    const std::ptrdiff_t to = std::min<std::ptrdiff_t>(lastIndex + edgePadding_, std::ssize(x) - 1);
    return {x.begin() + from, x.begin() + to + 1};
}

void VoiceSectionJoiner::applyFadeIn(std::vector<float>& samples) const {
    const std::size_t m = std::min<std::size_t>(samples.size(), static_cast<std::size_t>(ramp_));
    for (std::size_t i = 0; i < m; ++i)
        samples[i] *= static_cast<float>(i + 1) / static_cast<float>(m);
}

std::vector<float> VoiceSectionJoiner::holdTail(std::span<const float> z) {
    const auto hold = static_cast<std::size_t>(crossfade_);
    // With 2880 to hold, 10000 samples return 7120 and keep 2880; 2880 or fewer are all kept.
    if (z.size() > hold) {
        pendingTail_.assign(z.end() - static_cast<std::ptrdiff_t>(hold), z.end());
        return {z.begin(), z.end() - static_cast<std::ptrdiff_t>(hold)};
    }
    pendingTail_.assign(z.begin(), z.end());
    return {};
}

std::vector<float> VoiceSectionJoiner::consume(std::span<const float> section) {
    std::vector<float> y = trimEdgeSilence(section);
    // A silent section leaves the held tail alone, so the next audible one is crossfaded with the
    // speech before it.
    if (y.empty()) return {};

    const float level = rms(y);
    if (targetRMS_ && level > 0.000001f) {
        // The limits keep a very quiet section from being blown up: a target of 0.1 over a level
        // of 0.02 asks for 5 and gets 3.
        const float gain = std::clamp(*targetRMS_ / level, 0.3f, 3.0f);
        for (float& v : y)
            v *= gain;
    } else if (level > 0.000001f) {
        targetRMS_ = level; // the first audible section sets the loudness and is never scaled
    }

    float peak = 0;
    for (const float v : y)
        peak = std::max(peak, std::fabs(v));
    // The whole section is scaled, not clipped, so its waveform keeps its shape.
    if (peak > 0.98f) {
        const float scale = 0.98f / peak;
        for (float& v : y)
            v *= scale;
    }

    if (pendingTail_.empty()) {
        applyFadeIn(y);
        return holdTail(y);
    }

    const std::vector<float> tail = std::move(pendingTail_);
    pendingTail_.clear();
    const std::size_t d = tail.size();
    const std::size_t e = std::min({y.size(), d, static_cast<std::size_t>(crossfade_)});
    // The part of the tail that the overlap does not reach goes out unchanged.
    std::vector<float> out(tail.begin(), tail.begin() + static_cast<std::ptrdiff_t>(d - e));
    out.reserve(d + y.size());
    for (std::size_t w = 1; w <= e; ++w) {
        // Dividing by e + 1 keeps both sides in every mixed sample: for e = 3 the new section
        // weighs 0.25, 0.5 and 0.75.
        const float into = static_cast<float>(w) / static_cast<float>(e + 1);
        out.push_back((1.0f - into) * tail[d - e + w - 1] + into * y[w - 1]);
    }
    const std::vector<float> rest = holdTail(std::span<const float>(y).subspan(e));
    out.insert(out.end(), rest.begin(), rest.end());
    return out;
}

std::vector<float> VoiceSectionJoiner::finish() {
    std::vector<float> t = std::move(pendingTail_);
    pendingTail_.clear();
    const std::size_t m = std::min<std::size_t>(t.size(), static_cast<std::size_t>(ramp_));
    // The last factor is exactly 0. With nothing held, m is 0 and the result is empty.
    for (std::size_t i = 0; i < m; ++i)
        t[t.size() - m + i] *= static_cast<float>(m - i - 1) / static_cast<float>(m);
    return t;
}

std::vector<float> VoiceSectionJoiner::joinForDiagnostics(const std::vector<std::vector<float>>& sections,
                                                          int sampleRate) {
    VoiceSectionJoiner joiner(sampleRate);
    std::vector<float> joined;
    for (const auto& section : sections) {
        const std::vector<float> part = joiner.consume(section);
        joined.insert(joined.end(), part.begin(), part.end());
    }
    const std::vector<float> last = joiner.finish();
    joined.insert(joined.end(), last.begin(), last.end());
    return joined;
}

} // namespace tavo

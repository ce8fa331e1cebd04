#pragma once

#include <optional>
#include <span>
#include <vector>

namespace tavo {

// Joins separately generated sections of speech into one continuous signal: each section's
// edge silence is trimmed, its loudness matched to the first audible section, peaks capped,
// seams crossfaded over 120 ms and the very start and end ramped over 5 ms. The last 120 ms
// of every section are held back until the next section (or finish) arrives. One joiner per
// output; not thread-safe.
class VoiceSectionJoiner {
public:
    explicit VoiceSectionJoiner(int sampleRate);

    // Takes one section; returns the samples that are final now (possibly none).
    std::vector<float> consume(std::span<const float> section);
    // What is still held back, faded out to zero. The loudness target stays.
    std::vector<float> finish();

    // A fresh joiner over all sections, then finish.
    static std::vector<float> joinForDiagnostics(const std::vector<std::vector<float>>& sections, int sampleRate);

    int crossfadeSampleCount() const { return crossfade_; }
    int edgePaddingSampleCount() const { return edgePadding_; }
    int rampSampleCount() const { return ramp_; }
    std::optional<float> targetRMS() const { return targetRMS_; }

private:
    std::vector<float> trimEdgeSilence(std::span<const float> samples) const;
    void applyFadeIn(std::vector<float>& samples) const;
    std::vector<float> holdTail(std::span<const float> samples);

    int crossfade_;
    int edgePadding_;
    int ramp_;
    std::optional<float> targetRMS_;
    std::vector<float> pendingTail_;
};

} // namespace tavo

#pragma once

#include <cstddef>
#include <span>
#include <vector>

namespace tavo::MeetingTrackChunks {

// A meeting track is recognised in pieces of 30 seconds, so a long meeting never hands an engine
// more than it handles well, and a quiet half of a call costs almost nothing.
inline constexpr std::size_t chunkLength = 480000;
// A chunk is worth an engine call only when its RMS is strictly above this.
inline constexpr double silenceThreshold = 0.002;

struct Chunk {
    std::size_t begin = 0; // first sample
    std::size_t end = 0;   // one past the last sample
    friend bool operator==(const Chunk&, const Chunk&) = default;
};

// The chunks of a track of `length` samples, in order; the last one is shorter.
std::vector<Chunk> chunks(std::size_t length);
// Square root of the mean square, summed in double precision; 0 for no samples.
double rms(std::span<const float> samples);
bool isSilent(std::span<const float> samples);

} // namespace tavo::MeetingTrackChunks

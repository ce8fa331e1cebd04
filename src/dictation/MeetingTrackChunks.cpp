#include "dictation/MeetingTrackChunks.h"

#include <algorithm>
#include <cmath>

namespace tavo::MeetingTrackChunks {

std::vector<Chunk> chunks(std::size_t length) {
    std::vector<Chunk> result;
    result.reserve((length + chunkLength - 1) / chunkLength);
    for (std::size_t begin = 0; begin < length; begin += chunkLength)
        result.push_back({begin, std::min(begin + chunkLength, length)});
    return result;
}

double rms(std::span<const float> samples) {
    if (samples.empty()) return 0;
    double sum = 0;
    for (const float sample : samples)
        sum += double(sample) * double(sample);
    return std::sqrt(sum / double(samples.size()));
}

// Compared at the samples' own precision, so a track recorded at exactly 0.002 counts as silent.
bool isSilent(std::span<const float> samples) { return !(float(rms(samples)) > float(silenceThreshold)); }

} // namespace tavo::MeetingTrackChunks

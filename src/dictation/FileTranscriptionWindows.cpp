/*
 * Splits long audio into consecutive windows at quiet places, from a whole array with cut() or
 * piece by piece with Reader. Both search the last stretch before the length limit and stop once
 * the rest fits in length plus search, so they choose the same boundaries. Reader keeps the
 * samples behind a cut in its buffer, where they begin the next window.
 */
#include "dictation/FileTranscriptionWindows.h"

#include <algorithm>
#include <limits>

namespace tavo::FileTranscriptionWindows {
namespace {

constexpr std::size_t frameLength = 1600; // a tenth of a second

double energy(std::span<const float> frame) {
    double sum = 0;
    for (const float sample : frame)
        sum += double(sample) * sample;
    return sum;
}

// The middle of the quietest frame in [from, to), stepping half a frame.
std::size_t quietestPoint(std::span<const float> samples, std::size_t from, std::size_t to) {
    const std::size_t frame = std::min(frameLength, to - from);
    // The last frame stands if no energy compares below infinity, as with NaN samples.
    std::size_t best = to - frame;
    double lowest = std::numeric_limits<double>::infinity();
    for (std::size_t start = from; start + frame <= to; start += std::max<std::size_t>(1, frame / 2)) {
        const double value = energy(samples.subspan(start, frame));
        // Strictly less, so the earliest of equal frames wins: in pure silence the default sizes
        // cut first at 2,560,000 + 800 samples.
        if (value < lowest) {
            lowest = value;
            best = start;
        }
    }
    return best + frame / 2;
}

} // namespace

std::vector<Window> cut(std::span<const float> samples, std::size_t length, std::size_t search) {
    search = std::min(search, length / 2);
    std::vector<Window> windows;
    std::size_t begin = 0;
    while (samples.size() - begin > length + search) {
        const std::size_t target = begin + length;
        // The maximum keeps the loop advancing even for a length of 0.
        const std::size_t end = std::max(begin + 1, quietestPoint(samples, target - search, target));
        windows.push_back({begin, end});
        begin = end;
    }
    windows.push_back({begin, samples.size()});
    return windows;
}

Reader::Reader(Read read, std::size_t length, std::size_t search)
    : read_(std::move(read)), length_(length), search_(std::min(search, length / 2)) {}

Reader::Next Reader::next() {
    // One sample beyond length + search tells whether this window is the last, as cut() decides.
    const std::size_t wanted = length_ + search_ + 1;
    if (!ended_ && buffer_.size() < wanted) {
        const std::size_t missing = wanted - buffer_.size();
        if (read_(buffer_, missing) < missing) ended_ = true;
    }
    // So few samples remain only after a short read, which makes this the tail.
    if (buffer_.size() <= length_ + search_) return {std::move(buffer_), true};
    const std::size_t end = std::max<std::size_t>(1, quietestPoint(buffer_, length_ - search_, length_));
    Next window{std::vector<float>(buffer_.begin(), buffer_.begin() + static_cast<std::ptrdiff_t>(end)), false};
    buffer_.erase(buffer_.begin(), buffer_.begin() + static_cast<std::ptrdiff_t>(end));
    return window;
}

} // namespace tavo::FileTranscriptionWindows

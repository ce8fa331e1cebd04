#pragma once

#include <cstddef>
#include <span>
#include <vector>

namespace tavo::FileTranscriptionWindows {

// A long file goes to Whisper a few minutes at a time: the engine prepares all the audio it is
// given in one step it cannot break off, with working memory in proportion to it, so a whole
// hour at once neither stops when asked nor fits beside the file's own samples.
inline constexpr std::size_t windowLength = 3 * 60 * 16000;
// Each cut lies in the last stretch of this length before a window would end, at its quietest
// tenth of a second, so no word is cut in two.
inline constexpr std::size_t searchLength = 20 * 16000;

struct Window {
    std::size_t begin = 0;
    std::size_t end = 0;
    bool operator==(const Window&) const = default;
};

// The windows that cover `samples` end to end, in order. Audio no longer than `length` plus
// `search` stays one window; every later window but the last is at most `length` long and at
// least `length - search`, and the last is longer than `search`, never a sliver.
std::vector<Window> cut(std::span<const float> samples, std::size_t length = windowLength,
                        std::size_t search = searchLength);

} // namespace tavo::FileTranscriptionWindows

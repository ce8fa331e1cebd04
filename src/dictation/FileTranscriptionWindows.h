#pragma once

#include <cstddef>
#include <functional>
#include <span>
#include <vector>

namespace tavo::FileTranscriptionWindows {

// A long file goes to the engine a few minutes at a time: Whisper prepares all the audio it is
// given in one step it cannot break off, with working memory in proportion to it, and a file of
// many hours, read whole, would not fit in memory at all.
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

// The same windows cut from audio that is read a piece at a time, so that a file of any length
// holds at most one window and the stretch searched beyond it in memory: `read` appends up to the
// count it is given to the array (never more than length + search + 1 samples at once) and
// answers how many, fewer only at the end of the audio.
class Reader {
public:
    using Read = std::function<std::size_t(std::vector<float>& into, std::size_t count)>;
    explicit Reader(Read read, std::size_t length = windowLength, std::size_t search = searchLength);

    struct Next {
        std::vector<float> samples;
        bool last = false;
    };
    // The next window's samples; `last` with the one that ends the audio (empty for empty audio).
    // Nothing more may be asked after it. Lets what `read` throws through.
    Next next();

private:
    Read read_;
    std::size_t length_;
    std::size_t search_;
    std::vector<float> buffer_;
    bool ended_ = false;
};

} // namespace tavo::FileTranscriptionWindows

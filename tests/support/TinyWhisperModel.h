#pragma once

#include <QString>

#include <cstdint>
#include <optional>

namespace tavo::test {

// A Whisper model with random weights in the engine's real file format: it loads and
// transcribes (into garbage text) in a fraction of a second, so tests exercise the real engine
// without a published model. Tests assert plumbing, never words.
class TinyWhisperModel {
public:
    // Writes the model to `path`. With `exactSize`, the timestamp tokens of the vocabulary
    // (never part of a transcript) are padded with zero bytes, written as holes of a sparse
    // file, so the file has exactly that many bytes: a stand-in with a catalogue model's size.
    // Returns false when the file cannot be written or the size is too small.
    static bool write(const QString& path, std::optional<std::int64_t> exactSize = std::nullopt,
                      std::uint32_t seed = 1);
    // The size of the model without padding.
    static std::int64_t naturalSize();
};

// Restricts this process (and the processes it starts) to `count` of its cores. The engine
// takes all but two active cores and its workers spin while they wait, so on a test machine
// busy with other tests it crawls; with three cores it runs two threads, as on a small laptop.
void limitToCores(int count);

} // namespace tavo::test

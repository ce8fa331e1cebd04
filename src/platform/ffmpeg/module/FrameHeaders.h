#pragma once

#include <cstdint>
#include <optional>
#include <span>

namespace tavo::ffmpeg {

// The length in bytes that the header at the start of `frame` gives its frame: MPEG audio
// (layers I to III, as in MP3 files) and AAC in ADTS framing carry it in every frame, which is
// how a stream that stops inside its last frame shows. Nothing when `frame` does not start
// with such a header or the header leaves the length open (free-format MPEG audio).
std::optional<int> mpegAudioFrameBytes(std::span<const std::uint8_t> frame);
std::optional<int> adtsFrameBytes(std::span<const std::uint8_t> frame);

} // namespace tavo::ffmpeg

#pragma once

#include <QString>

#include <cstdint>
#include <optional>

namespace tavo::ffmpeg {

// Where a RIFF/WAVE file's "data" chunk says its audio ends, as a byte offset. The demuxer
// quietly clamps that length to what is on disk, so a cut-off WAV would otherwise read as a
// complete, shorter recording. Nothing for streaming placeholders (0 or 0xFFFFFFFF) and for
// files that are not plain RIFF/WAVE.
std::optional<std::int64_t> declaredWaveDataEnd(const QString& path);

} // namespace tavo::ffmpeg

#pragma once

#include <QString>

#include <vector>

namespace tavo::AudioFileLoader {

// Every sample rate Tavo's engines take: mono, 32-bit float, 16 000 samples per second.
inline constexpr int sampleRate = 16000;

// Decodes the whole audio track of the file at `path` (any audio or video file the system's
// decoders read) into 16 kHz mono float. A file whose audio track holds no frames gives an
// empty array. Throws TavoError with a user-facing sentence when the file is missing, empty,
// not audio, unreadable, corrupt, or ends before its announced length: a transcript must never
// silently stop halfway. Synchronous; callers run it off the main thread.
std::vector<float> load16kMono(const QString& path);
// The same at another rate (playback and export keep generated speech at its own 24 kHz).
std::vector<float> loadMono(const QString& path, int rate);

} // namespace tavo::AudioFileLoader

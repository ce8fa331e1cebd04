#pragma once

#include <QString>

#include <cstddef>
#include <memory>
#include <optional>
#include <stop_token>
#include <vector>

namespace tavo::AudioFileLoader {

// Every sample rate Tavo's engines take: mono, 32-bit float, 16 000 samples per second.
inline constexpr int sampleRate = 16000;

// A decoded audio track and what had to be left out of it.
struct DecodedAudio {
    std::vector<float> samples;
    // Damaged frames that were skipped, as players skip them (a few milliseconds each); the
    // user is told, since the transcript may miss a word there.
    int damagedFrames = 0;
};

// Decodes the whole audio track of the file at `path` (any audio or video file the system's
// decoders read) into 16 kHz mono float. A file whose audio track holds no frames gives an
// empty array. Throws TavoError with a user-facing sentence when the file is missing, empty, a
// device or a pipe, not audio, unreadable, corrupt throughout, ends before its announced length,
// inside its last frame or without the end mark of an Ogg stream (a transcript must never
// silently stop halfway), or when its decoded audio would not fit in memory: at most
// `maximumSamples`, by default as many as half the memory free now can hold. Synchronous;
// callers run it off the main thread. Once `stop` is requested it gives up within a packet and
// throws AudioFileLoader::Stopped.
DecodedAudio load(const QString& path, std::optional<std::size_t> maximumSamples = std::nullopt,
                  std::stop_token stop = {});

// A file's audio track read a piece at a time, so that hours of audio never sit in memory whole.
// Used by one thread at a time.
class TrackReader {
public:
    virtual ~TrackReader() = default;
    // Appends the next samples of the track, up to `count`, to `into`, and answers how many; fewer
    // only at its end. There the track is checked as load() checks a whole file (cut short, or
    // damaged throughout), throwing TavoError as it does. Throws Stopped within a packet once the
    // reader's stop is requested.
    virtual std::size_t read(std::vector<float>& into, std::size_t count) = 0;
    // How many samples the whole track holds: as its container announces it, or else as far as
    // the part read so far lets one tell; nothing before anything was read.
    virtual std::optional<std::size_t> expectedSamples() const = 0;
    // The damaged frames skipped so far (see DecodedAudio).
    virtual int damagedFrames() const = 0;
};

// Opens the audio track of the file at `path` for reading in 16 kHz mono float, throwing as
// load() does for a file that cannot be opened or holds no audio. Synchronous.
std::unique_ptr<TrackReader> open(const QString& path, std::stop_token stop = {});

// Why a path load() was given cannot be reached, from the system's error number, as load()
// words it: a missing file, or a folder on the way Tavo may not enter.
QString unreachableReason(int errorNumber);

// Thrown by load() when it was asked to stop.
struct Stopped {};

// load()'s samples alone.
std::vector<float> load16kMono(const QString& path);
// The same at another rate (playback and export keep generated speech at its own 24 kHz).
std::vector<float> loadMono(const QString& path, int rate);

} // namespace tavo::AudioFileLoader

#pragma once

#include "platform/AudioFileLoader.h"

#include <QString>

#include <cstddef>
#include <memory>
#include <optional>
#include <span>
#include <stop_token>

namespace tavo::ffmpeg {

// FFmpeg and the codec libraries it pulls in are a large part of what the dynamic loader would
// otherwise map at every start, and only decoding or encoding a file needs them. They live in a
// module of their own, installed beside the executable and opened the first time a file is read
// or written; a start and a second launch never load them.
inline constexpr const char* moduleFileName = "libtavo-ffmpeg.so";
// The module answers with this table; a module built from other sources answers another version.
inline constexpr int moduleInterfaceVersion = 1;
// The one symbol the module exports: a C function returning its table.
inline constexpr const char* moduleEntryName = "tavoFFmpegModule";

// The module's work, called through the table; all throw as AudioFileLoader and AudioEncoder say.
// Both sides are built from the same sources with the same compiler, so C++ types and exceptions
// cross between them as within one program.
struct ModuleFunctions {
    int interfaceVersion;
    // Decodes the audio track of `path` at `rate` (the path was checked to be a regular file).
    AudioFileLoader::DecodedAudio (*load)(const QString& path, std::optional<std::size_t> maximumSamples, int rate,
                                          std::stop_token stop);
    std::unique_ptr<AudioFileLoader::TrackReader> (*open)(const QString& path, std::stop_token stop);
    // Encodes `samples` as AAC into a new MPEG-4 audio file at `path`, which may be left half
    // written on failure (the caller writes under a temporary name).
    void (*encodeM4A)(std::span<const float> samples, int sampleRate, const QString& path, const QString& description);
};

using ModuleEntry = const ModuleFunctions* (*)();

// The module's table, opening the module on the first call; later calls cost nothing. Throws
// TavoError saying that audio files cannot be read or written, and why, when the module is missing
// or unusable (a later call tries again).
const ModuleFunctions& module();

// Opens the module file `name` and returns its table. A bare file name is looked up in the folders
// the system searches for the program's own libraries: Tavo's programs carry their own folder (the
// build's bin/ for the programs of a build) as their run path, and the module is opened by its full
// path from there. The library stays loaded for the life of the process.
// Throws as module() does.
const ModuleFunctions& openModule(const QString& name);

} // namespace tavo::ffmpeg

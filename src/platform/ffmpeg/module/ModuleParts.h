#pragma once

#include "platform/AudioFileLoader.h"

#include <QString>

#include <cstddef>
#include <memory>
#include <optional>
#include <span>
#include <stop_token>

// What the FFmpeg module does, as its entry point hands it out (platform/ffmpeg/FFmpegModule.h).
namespace tavo::ffmpeg {

AudioFileLoader::DecodedAudio loadTrack(const QString& path, std::optional<std::size_t> maximumSamples, int rate,
                                        std::stop_token stop);
std::unique_ptr<AudioFileLoader::TrackReader> openTrack(const QString& path, std::stop_token stop);
void encodeM4A(std::span<const float> samples, int sampleRate, const QString& path, const QString& description);

} // namespace tavo::ffmpeg

#pragma once

#include "platform/ffmpeg/module/FFmpegHandles.h"

#include <vector>

namespace tavo::ffmpeg {

// Converts decoded frames of any layout, rate and sample format into mono float at one rate,
// appending straight into the caller's array. A stream may change its format midway (some
// MP3 and AAC streams do): the converter is then drained and rebuilt, so no sample is lost.
class MonoResampler {
public:
    MonoResampler(std::vector<float>& output, int outputRate) : output_(output), outputRate_(outputRate) {}
    ~MonoResampler() { av_channel_layout_uninit(&inputLayout_); }
    MonoResampler(const MonoResampler&) = delete;
    MonoResampler& operator=(const MonoResampler&) = delete;

    // False when no converter can be made for the frame's format.
    bool append(const AVFrame& frame);
    // Drains what the converter still holds back (its filter delay) at the end of input.
    void finish();

private:
    bool matches(const AVFrame& frame) const;
    bool rebuild(const AVFrame& frame);
    void convert(const uint8_t** input, int inputCount);

    std::vector<float>& output_;
    int outputRate_;
    ResamplerHandle context_;
    int inputRate_ = 0;
    int inputFormat_ = -1;
    AVChannelLayout inputLayout_{};
};

} // namespace tavo::ffmpeg

/*
 * Feeds frames through one swresample context, which is kept while rate, sample format and channel
 * layout stay the same and replaced when one of them changes. append handles that by itself; the
 * caller runs finish after the last frame to get the delayed samples.
 */
#include "platform/ffmpeg/module/MonoResampler.h"

extern "C" {
#include <libavutil/channel_layout.h>
}

namespace tavo::ffmpeg {
namespace {

// Some containers (WAV among them) give only a channel count; mix by the usual layout for it.
AVChannelLayout layoutOf(const AVFrame& frame) {
    AVChannelLayout layout{};
    if (frame.ch_layout.order == AV_CHANNEL_ORDER_UNSPEC || av_channel_layout_check(&frame.ch_layout) == 0) {
        av_channel_layout_default(&layout, frame.ch_layout.nb_channels);
    } else {
        av_channel_layout_copy(&layout, &frame.ch_layout);
    }
    return layout;
}

} // namespace

// Both layouts went through layoutOf, so an unspecified two-channel layout equals the default
// stereo one and causes no rebuild.
bool MonoResampler::matches(const AVFrame& frame) const {
    if (!context_ || frame.sample_rate != inputRate_ || frame.format != inputFormat_) return false;
    AVChannelLayout layout = layoutOf(frame);
    const bool same = av_channel_layout_compare(&layout, &inputLayout_) == 0;
    av_channel_layout_uninit(&layout);
    return same;
}

// Drains the old converter first, as the samples it holds come before this frame's. On failure
// context_ stays null, so the next frame tries again.
bool MonoResampler::rebuild(const AVFrame& frame) {
    finish();
    context_.reset();
    av_channel_layout_uninit(&inputLayout_);
    if (frame.sample_rate <= 0 || frame.ch_layout.nb_channels <= 0) return false;

    inputLayout_ = layoutOf(frame);
    AVChannelLayout mono = AV_CHANNEL_LAYOUT_MONO;
    SwrContext* raw = nullptr;
    if (swr_alloc_set_opts2(&raw, &mono, AV_SAMPLE_FMT_FLT, outputRate_, &inputLayout_,
                            static_cast<AVSampleFormat>(frame.format), frame.sample_rate, 0, nullptr) < 0) {
        return false;
    }
    ResamplerHandle context(raw);
    if (swr_init(context.get()) < 0) return false;
    context_ = std::move(context);
    inputRate_ = frame.sample_rate;
    inputFormat_ = frame.format;
    return true;
}

bool MonoResampler::append(const AVFrame& frame) {
    if (frame.nb_samples <= 0) return true;
    if (!matches(frame) && !rebuild(frame)) return false;
    convert(const_cast<const uint8_t**>(frame.extended_data), frame.nb_samples);
    return true;
}

void MonoResampler::finish() {
    if (context_) convert(nullptr, 0);
}

void MonoResampler::convert(const uint8_t** input, int inputCount) {
    // The capacity is an upper bound that includes samples held inside; the array grows by it and
    // is then cut to what arrived. With 5000 samples, a capacity of 400 and 341 written, it ends
    // at 5341; an error leaves 5000.
    const int capacity = swr_get_out_samples(context_.get(), inputCount);
    if (capacity <= 0) return;
    const std::size_t start = output_.size();
    output_.resize(start + static_cast<std::size_t>(capacity));
    auto* out = reinterpret_cast<uint8_t*>(output_.data() + start);
    const int written = swr_convert(context_.get(), &out, capacity, input, inputCount);
    output_.resize(start + static_cast<std::size_t>(written > 0 ? written : 0));
}

} // namespace tavo::ffmpeg

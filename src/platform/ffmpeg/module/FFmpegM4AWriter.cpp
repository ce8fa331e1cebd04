/*
 * Writes mono float samples to an M4A file in one pass: they are cut into frames, the AAC encoder
 * turns the frames into packets, and the muxer stores these. Encoding's constructor prepares
 * encoder and container and writes the header, so encode can only follow a complete setup. encode
 * then drains the encoder and finishes the file. A checked library call that fails throws
 * TavoError through fail, and the owning handles release what had been set up by then.
 */
#include "platform/ffmpeg/module/ModuleParts.h"

#include "core/TavoError.h"
#include "platform/ffmpeg/module/FFmpegHandles.h"

extern "C" {
#include <libavutil/channel_layout.h>
#include <libavutil/dict.h>
}

#include <algorithm>
#include <cstring>

namespace tavo::ffmpeg {
namespace {

constexpr std::int64_t bitRate = 96'000;

// Output contexts need their own closer, because avformat_close_input, which FormatCloser uses, is
// for inputs. The file is closed before the context holding pb is freed; after a completed encode
// pb is already null and only the context is left.
struct OutputCloser {
    void operator()(AVFormatContext* context) const {
        if (!context) return;
        if (context->pb && !(context->oformat->flags & AVFMT_NOFILE)) avio_closep(&context->pb);
        avformat_free_context(context);
    }
};
using OutputHandle = std::unique_ptr<AVFormatContext, OutputCloser>;

[[noreturn]] void fail(const QString& reason) {
    throw TavoError(QStringLiteral("Tavo could not write the M4A file: %1.").arg(reason));
}

// FFmpeg reports failure as a negative number, so zero and positive results pass.
void check(int code, const char* what) {
    if (code < 0) fail(QStringLiteral("%1 (%2)").arg(QLatin1String(what), errorText(code)));
}

// One encoder feeding one muxer; frames go in at the encoder's fixed frame size.
class Encoding {
public:
    Encoding(int sampleRate, const QString& path, const QString& description) {
        const AVCodec* codec = avcodec_find_encoder(AV_CODEC_ID_AAC);
        if (!codec) fail(QStringLiteral("this system has no AAC encoder"));
        AVFormatContext* raw = nullptr;
        // "ipod" is the MPEG-4 audio muxer behind ".m4a"; it writes iTunes-style tags.
        check(avformat_alloc_output_context2(&raw, nullptr, "ipod", path.toUtf8().constData()), "no MPEG-4 muxer");
        output_.reset(raw);
        AVStream* stream = avformat_new_stream(output_.get(), nullptr);
        codec_.reset(avcodec_alloc_context3(codec));
        packet_.reset(av_packet_alloc());
        frame_.reset(av_frame_alloc());
        if (!stream || !codec_ || !packet_ || !frame_) fail(QStringLiteral("out of memory"));

        codec_->sample_fmt = AV_SAMPLE_FMT_FLTP;
        codec_->sample_rate = sampleRate;
        codec_->bit_rate = bitRate;
        const AVChannelLayout mono = AV_CHANNEL_LAYOUT_MONO;
        check(av_channel_layout_copy(&codec_->ch_layout, &mono), "no mono layout");
        codec_->time_base = AVRational{1, sampleRate};
        // Must be set before the encoder opens: it then puts its configuration in extradata, which
        // avcodec_parameters_from_context copies to the stream for the header.
        if (output_->oformat->flags & AVFMT_GLOBALHEADER) codec_->flags |= AV_CODEC_FLAG_GLOBAL_HEADER;
        check(avcodec_open2(codec_.get(), codec, nullptr), "the AAC encoder would not start");
        check(avcodec_parameters_from_context(stream->codecpar, codec_.get()), "the stream could not be described");
        stream->time_base = codec_->time_base;
        stream_ = stream;

        av_dict_set(&output_->metadata, "description", description.toUtf8().constData(), 0);
        check(avio_open(&output_->pb, path.toUtf8().constData(), AVIO_FLAG_WRITE), "the file could not be created");
        check(avformat_write_header(output_.get(), nullptr), "the header could not be written");
    }

    // Runs once per object, since the null frame at the end closes the encoder's input. With a
    // frame size of 1024, 2500 samples go in as 1024, 1024 and 452, with pts 0, 1024 and 2048;
    // empty input goes straight to the flush.
    void encode(std::span<const float> samples) {
        const int frameSize = codec_->frame_size > 0 ? codec_->frame_size : 1024;
        std::int64_t pts = 0;
        for (std::size_t at = 0; at < samples.size(); at += static_cast<std::size_t>(frameSize)) {
            const auto count = static_cast<int>(std::min<std::size_t>(frameSize, samples.size() - at));
            av_frame_unref(frame_.get());
            frame_->format = codec_->sample_fmt;
            frame_->sample_rate = codec_->sample_rate;
            frame_->nb_samples = count;
            check(av_channel_layout_copy(&frame_->ch_layout, &codec_->ch_layout), "no mono layout");
            check(av_frame_get_buffer(frame_.get(), 0), "out of memory");
            // Planar float with one channel has a single plane, so the samples can be copied as
            // they are.
            std::memcpy(frame_->data[0], samples.data() + at, static_cast<std::size_t>(count) * sizeof(float));
            frame_->pts = pts;
            pts += count;
            send(frame_.get());
        }
        send(nullptr);
        check(av_write_trailer(output_.get()), "the file could not be finished");
        check(avio_closep(&output_->pb), "the file could not be closed");
    }

private:
    // Takes out every packet that is ready before the next frame goes in. EAGAIN means the encoder
    // wants more input, EOF that the flush is complete.
    void send(const AVFrame* frame) {
        check(avcodec_send_frame(codec_.get(), frame), "the encoder refused the audio");
        for (;;) {
            const int received = avcodec_receive_packet(codec_.get(), packet_.get());
            if (received == AVERROR(EAGAIN) || received == AVERROR_EOF) return;
            check(received, "the encoder failed");
            // Writing the header may change the stream's time base, so timestamps are converted
            // from samples to what the muxer chose.
            av_packet_rescale_ts(packet_.get(), codec_->time_base, stream_->time_base);
            packet_->stream_index = stream_->index;
            check(av_interleaved_write_frame(output_.get(), packet_.get()), "the file could not be written");
        }
    }

    OutputHandle output_;
    CodecHandle codec_;
    PacketHandle packet_;
    FrameHandle frame_;
    AVStream* stream_ = nullptr;
};

} // namespace

void encodeM4A(std::span<const float> samples, int sampleRate, const QString& path, const QString& description) {
    av_log_set_level(AV_LOG_ERROR);
    Encoding encoding(sampleRate, path, description);
    encoding.encode(samples);
}

} // namespace tavo::ffmpeg

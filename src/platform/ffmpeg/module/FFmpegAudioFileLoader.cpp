// The audio-file loader on FFmpeg: demux, decode and convert the best audio track.
#include "platform/ffmpeg/module/ModuleParts.h"

#include "core/TavoError.h"
#include "platform/ffmpeg/module/FFmpegHandles.h"
#include "platform/ffmpeg/module/FrameHeaders.h"
#include "platform/ffmpeg/module/MonoResampler.h"
#include "platform/ffmpeg/module/WaveHeader.h"

#include <QFile>
#include <QFileInfo>

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <limits>
#include <mutex>
#include <new>
#include <optional>
#include <stop_token>
#include <utility>

namespace tavo::ffmpeg {
namespace {

using namespace tavo::AudioFileLoader;

// Decoding errors are reported through our own messages; the library's chatter would only
// mix into the command-line tools' output.
void silenceLibraryLog() {
    static std::once_flag once;
    std::call_once(once, [] { av_log_set_level(AV_LOG_QUIET); });
}

const QString incompleteReason = QStringLiteral("the file ends before the end of its audio; it may be incomplete");

[[noreturn]] void fail(const QString& name, const QString& reason) {
    throw TavoError(QStringLiteral("Could not read %1: %2.").arg(name, reason));
}

[[noreturn]] void failPreparation(const QString& name) {
    throw TavoError(QStringLiteral("Could not prepare conversion for %1.").arg(name));
}

QString damaged(int code) { return QStringLiteral("its audio is damaged (%1)").arg(errorText(code)); }

QString hoursText(double seconds) { return QString::number(seconds / 3600.0, 'f', 1); }

[[noreturn]] void failTooLong(const QString& name, double seconds, bool atLeast) {
    fail(name, QStringLiteral("it is too long (%1%2 hours of audio, more than this computer can hold in memory)")
                   .arg(atLeast ? QStringLiteral("over ") : QString(), hoursText(seconds)));
}

// Decoded samples that half the memory free now can hold: the rest is for the copies that
// transcription makes, and for everything else running.
std::size_t samplesThatFit() {
    QFile info(QStringLiteral("/proc/meminfo"));
    if (info.open(QIODevice::ReadOnly)) {
        for (const QByteArray& line : info.readAll().split('\n')) {
            if (!line.startsWith("MemAvailable:")) continue;
            const qint64 kilobytes = line.mid(13).trimmed().split(' ').value(0).toLongLong();
            if (kilobytes > 0) return static_cast<std::size_t>(kilobytes) * 1024 / 2 / sizeof(float);
        }
    }
    return std::numeric_limits<std::size_t>::max();
}

QString lowerFirst(QString text) {
    if (!text.isEmpty()) text[0] = text[0].toLower();
    return text;
}

// The system's own words for access problems; anything else the demuxers stumble on at the
// start means the file is no media file we can read (or too little of one to tell).
[[noreturn]] void failOpening(const QString& name, int code) {
    if (code == AVERROR(EACCES) || code == AVERROR(EPERM) || code == AVERROR(EIO))
        fail(name, lowerFirst(errorText(code)));
    fail(name, QStringLiteral("it is not an audio or video file Tavo can read"));
}

FormatHandle openContainer(const QString& path, const QString& name) {
    AVFormatContext* raw = nullptr;
    const int opened = avformat_open_input(&raw, QFile::encodeName(path).constData(), nullptr, nullptr);
    if (opened < 0) failOpening(name, opened);
    FormatHandle container(raw);
    const int probed = avformat_find_stream_info(container.get(), nullptr);
    if (probed < 0) failOpening(name, probed);
    return container;
}

// The data length a WAV header declares, beyond the end of the file: the file was cut short.
bool isCutOffWave(const AVFormatContext& container, const QString& path) {
    if (!container.iformat || qstrcmp(container.iformat->name, "wav") != 0) return false;
    const std::optional<std::int64_t> dataEnd = declaredWaveDataEnd(path);
    return dataEnd && *dataEnd > QFileInfo(path).size();
}

// An Ogg stream ends with a whole page flagged as its last; a cut-off Ogg file ends inside a
// page or with one not so flagged, while its demuxer takes the last whole page's position for
// the length and reads to a clean end of file.
bool isCutOffOgg(const AVFormatContext& container, const QString& path) {
    if (!container.iformat || qstrcmp(container.iformat->name, "ogg") != 0) return false;
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) return false;
    constexpr qint64 largestPage = 27 + 255 + 255 * 255;
    const qint64 size = file.size();
    const qint64 start = std::max<qint64>(0, size - largestPage);
    if (!file.seek(start)) return false;
    const QByteArray tail = file.readAll();
    // From the end back: the page that ends exactly at the end of the file, if any.
    for (qsizetype at = tail.lastIndexOf("OggS"); at >= 0; at = at == 0 ? -1 : tail.lastIndexOf("OggS", at - 1)) {
        if (tail.size() - at < 27) continue;
        const auto segments = static_cast<unsigned char>(tail[at + 26]);
        if (tail.size() - at < 27 + segments) continue;
        qsizetype body = 0;
        for (int i = 0; i < segments; ++i)
            body += static_cast<unsigned char>(tail[at + 27 + i]);
        if (at + 27 + segments + body != tail.size()) continue;
        constexpr char endOfStream = 0x04;
        return (tail[at + 5] & endOfStream) == 0;
    }
    return true;
}

// The track's length as its container announces it, in seconds; nothing when the container
// only guesses it from the bit rate or does not say.
std::optional<double> announcedSeconds(const AVFormatContext& container, const AVStream& stream) {
    if (stream.duration == AV_NOPTS_VALUE || stream.duration <= 0) return std::nullopt;
    if (container.duration_estimation_method == AVFMT_DURATION_FROM_BITRATE) return std::nullopt;
    return static_cast<double>(stream.duration) * av_q2d(stream.time_base);
}

class TrackDecoder {
public:
    TrackDecoder(AVFormatContext& container, const QString& name, int rate, std::stop_token stop)
        : container_(container), name_(name), rate_(rate), stop_(std::move(stop)) {
        const AVCodec* codec = nullptr;
        const int index = av_find_best_stream(&container, AVMEDIA_TYPE_AUDIO, -1, -1, &codec, 0);
        if (index == AVERROR_STREAM_NOT_FOUND) fail(name, QStringLiteral("it holds no audio"));
        if (index < 0 || !codec) failPreparation(name);
        stream_ = container.streams[index];

        codec_.reset(avcodec_alloc_context3(codec));
        packet_.reset(av_packet_alloc());
        frame_.reset(av_frame_alloc());
        if (!codec_ || !packet_ || !frame_) failPreparation(name);
        if (avcodec_parameters_to_context(codec_.get(), stream_->codecpar) < 0) failPreparation(name);
        codec_->pkt_timebase = stream_->time_base;
        if (avcodec_open2(codec_.get(), codec, nullptr) < 0) failPreparation(name);
        announced_ = announcedSeconds(container_, *stream_);
    }

    DecodedAudio decodeAll(std::size_t maximumSamples) {
        // Refused before anything is allocated when the track says it is longer than memory
        // holds; otherwise room for the whole track up front.
        if (announced_ && *announced_ * rate_ > static_cast<double>(maximumSamples))
            failTooLong(name_, *announced_, false);
        if (announced_) pending_.reserve(static_cast<std::size_t>(*announced_ * rate_) + 4096);
        while (decodeMore()) {
            // A track without an announced length (or one that lied) is stopped as soon as it
            // outgrows memory, before the next allocation fails.
            if (pending_.size() > maximumSamples) failTooLong(name_, static_cast<double>(maximumSamples) / rate_, true);
        }
        return {std::move(pending_), damagedFrames()};
    }

    // Decodes until `count` samples are pending or the track ends, then hands out up to `count`.
    std::size_t read(std::vector<float>& into, std::size_t count) {
        while (pending_.size() < count && decodeMore()) {
        }
        const std::size_t taken = std::min(count, pending_.size());
        const auto end = pending_.begin() + static_cast<std::ptrdiff_t>(taken);
        into.insert(into.end(), pending_.begin(), end);
        pending_.erase(pending_.begin(), end);
        delivered_ += taken;
        return taken;
    }

    std::optional<std::size_t> expectedSamples() const {
        const std::size_t decoded = delivered_ + pending_.size();
        if (ended_) return decoded;
        if (announced_) return static_cast<std::size_t>(std::llround(*announced_ * rate_));
        // From how far into the file the decoded part reaches.
        const std::int64_t position = container_.pb ? avio_tell(container_.pb) : -1;
        const std::int64_t size = container_.pb ? avio_size(container_.pb) : -1;
        if (decoded == 0 || position <= 0 || size <= 0) return std::nullopt;
        return static_cast<std::size_t>(static_cast<double>(decoded) * static_cast<double>(size) /
                                        static_cast<double>(position));
    }

    int damagedFrames() const { return static_cast<int>(std::min<std::int64_t>(damagedPackets_, INT_MAX)); }

private:
    // Decodes the next packet of the track into the pending samples; false once the track has
    // ended and passed the checks of its end.
    bool decodeMore() {
        if (ended_) return false;
        for (;;) {
            // Hours of audio take seconds to decode; quitting must not wait for them.
            if (stop_.stop_requested()) throw Stopped();
            const int read = av_read_frame(&container_, packet_.get());
            // Only the end of the file ends the track; any other read error fails the whole
            // file rather than passing off the part decoded so far as complete.
            if (read == AVERROR_EOF) {
                finish();
                return false;
            }
            if (read == AVERROR_INVALIDDATA) fail(name_, damaged(read));
            if (read < 0) fail(name_, lowerFirst(errorText(read)));
            const bool ours = packet_->stream_index == stream_->index;
            if (ours) {
                ++packets_;
                rememberLastPacket(*packet_);
                send(packet_.get());
            }
            av_packet_unref(packet_.get());
            if (ours) return true;
        }
    }

    void finish() {
        ended_ = true;
        send(nullptr); // drain the decoder
        resampler_.finish();
        // Players skip the odd broken packet (joined MP3 files carry one at each seam), and so do
        // we: it costs a few milliseconds, not the rest of the recording. A track broken
        // throughout is another matter.
        if (damagedPackets_ > 0 && damagedPackets_ * 20 > packets_) fail(name_, damaged(AVERROR_INVALIDDATA));
        if (announced_ && endsEarly(delivered_ + pending_.size(), *announced_)) fail(name_, incompleteReason);
        if (endsInsideItsLastFrame()) fail(name_, incompleteReason);
    }

    void rememberLastPacket(const AVPacket& packet) {
        lastPacketSize_ = packet.size;
        lastPacketHead_.assign(packet.data, packet.data + std::min(packet.size, 8));
    }

    // MP3 files without a length header, and raw AAC, read to a clean end of file when cut:
    // only the last frame, shorter than its own header says, shows it.
    bool endsInsideItsLastFrame() const {
        if (lastPacketSize_ <= 0) return false;
        std::optional<int> expected;
        switch (codec_->codec_id) {
        case AV_CODEC_ID_MP1:
        case AV_CODEC_ID_MP2:
        case AV_CODEC_ID_MP3: expected = mpegAudioFrameBytes(lastPacketHead_); break;
        case AV_CODEC_ID_AAC: expected = adtsFrameBytes(lastPacketHead_); break;
        default: break;
        }
        return expected && lastPacketSize_ < *expected;
    }

    void send(const AVPacket* packet) {
        const int sent = avcodec_send_packet(codec_.get(), packet);
        if (sent == AVERROR_INVALIDDATA) {
            ++damagedPackets_;
            return;
        }
        if (sent < 0 && sent != AVERROR_EOF) fail(name_, damaged(sent));
        for (;;) {
            const int received = avcodec_receive_frame(codec_.get(), frame_.get());
            if (received == AVERROR(EAGAIN) || received == AVERROR_EOF) return;
            if (received == AVERROR_INVALIDDATA) {
                ++damagedPackets_;
                return;
            }
            if (received < 0) fail(name_, damaged(received));
            if (frame_->decode_error_flags != 0) ++damagedPackets_;
            const bool converted = resampler_.append(*frame_);
            av_frame_unref(frame_.get());
            if (!converted) failPreparation(name_);
        }
    }

    // A cut-off file often reads to a clean end of file; its header still tells how long the
    // track should be. Encoders pad and trim a few frames (well under 0.1 s), so only a clear
    // shortfall counts, however long the recording.
    bool endsEarly(std::size_t decodedSamples, double announced) const {
        const double decoded = static_cast<double>(decodedSamples) / rate_;
        return decoded + 0.5 < announced;
    }

    AVFormatContext& container_;
    const QString& name_;
    AVStream* stream_ = nullptr;
    CodecHandle codec_;
    PacketHandle packet_;
    FrameHandle frame_;
    int rate_;
    std::stop_token stop_;
    std::optional<double> announced_;
    // Decoded and not yet handed out; the resampler appends to it.
    std::vector<float> pending_;
    MonoResampler resampler_{pending_, rate_};
    std::size_t delivered_ = 0;
    bool ended_ = false;
    std::int64_t packets_ = 0;
    std::int64_t damagedPackets_ = 0;
    int lastPacketSize_ = 0;
    std::vector<std::uint8_t> lastPacketHead_;
};

} // namespace

namespace {

FormatHandle openTrackContainer(const QString& path, const QString& name) {
    silenceLibraryLog();
    FormatHandle container = openContainer(path, name);
    if (isCutOffWave(*container, path) || isCutOffOgg(*container, path)) fail(name, incompleteReason);
    return container;
}

DecodedAudio loadAt(const QString& path, std::optional<std::size_t> maximumSamples, int rate, std::stop_token stop) {
    const QString name = QFileInfo(path).fileName();
    FormatHandle container = openTrackContainer(path, name);
    TrackDecoder decoder(*container, name, rate, std::move(stop));
    try {
        return decoder.decodeAll(maximumSamples.value_or(samplesThatFit()));
    } catch (const std::bad_alloc&) {
        // Memory ran out before the limit was reached (it was taken meanwhile).
        fail(name, QStringLiteral("it is too long (more audio than this computer can hold in memory)"));
    }
}

class FileTrackReader final : public TrackReader {
public:
    FileTrackReader(const QString& path, std::stop_token stop)
        : name_(QFileInfo(path).fileName()), container_(openTrackContainer(path, name_)),
          decoder_(*container_, name_, sampleRate, std::move(stop)) {}

    std::size_t read(std::vector<float>& into, std::size_t count) override { return decoder_.read(into, count); }
    std::optional<std::size_t> expectedSamples() const override { return decoder_.expectedSamples(); }
    int damagedFrames() const override { return decoder_.damagedFrames(); }

private:
    QString name_;
    FormatHandle container_;
    TrackDecoder decoder_;
};

} // namespace

std::unique_ptr<TrackReader> openTrack(const QString& path, std::stop_token stop) {
    return std::make_unique<FileTrackReader>(path, std::move(stop));
}

DecodedAudio loadTrack(const QString& path, std::optional<std::size_t> maximumSamples, int rate, std::stop_token stop) {
    return loadAt(path, maximumSamples, rate, std::move(stop));
}

} // namespace tavo::ffmpeg

/*
 * Plays an array of mono samples through a server stream that lasts from play until a pause, a
 * seek, a new play after the end, or destruction closes it. Meanwhile callbacks on the event
 * thread request samples through fill, and the position is startFrame_ plus the time the server
 * says was heard; without a stream, position_ holds the place. written_ runs ahead of what is
 * heard. After the last sample fill asks for a drain, whose callback sets finished_.
 */
#include "platform/pulse/PulseAudioPlayer.h"

#include "core/TavoError.h"

#include <pulse/error.h>

#include <algorithm>

namespace tavo::pulse {
namespace {

// About 100 ms queued at the server: pausing answers at once, and a busy machine does not
// make the sound stutter.
constexpr pa_usec_t queuedDuration = 100'000;

TavoError serverProblem(int code) {
    return TavoError(
        QStringLiteral("The sound server could not play the audio (%1).").arg(QString::fromUtf8(pa_strerror(code))));
}

} // namespace

// A rate of at least 1 keeps the divisions by it defined.
PulseAudioPlayer::PulseAudioPlayer(std::vector<float> samples, int sampleRate)
    : samples_(std::move(samples)), sampleRate_(std::max(sampleRate, 1)) {}

PulseAudioPlayer::~PulseAudioPlayer() {
    closeStream();
    connection_.reset(); // joins the event thread: no callback runs after this
}

double PulseAudioPlayer::duration() const { return static_cast<double>(samples_.size()) / sampleRate_; }

double PulseAudioPlayer::currentTime() const { return static_cast<double>(frameNow()) / sampleRate_; }

bool PulseAudioPlayer::isPlaying() const { return stream_ != nullptr && !finished_; }

std::int64_t PulseAudioPlayer::frameNow() const {
    const auto end = static_cast<std::int64_t>(samples_.size());
    if (!stream_) return position_;
    if (finished_) return end;
    PulseConnection::Lock lock(*connection_);
    pa_usec_t heard = 0;
    if (pa_stream_get_time(stream_, &heard) < 0) return startFrame_; // no timing yet: nothing heard
    // Microseconds to frames: starting at frame 32000, 500000 µs heard at 16000 Hz adds 8000 and
    // gives frame 40000.
    const auto frames = static_cast<std::int64_t>(static_cast<double>(heard) * sampleRate_ / 1e6);
    return std::clamp<std::int64_t>(startFrame_ + frames, 0, end);
}

// Closes the stream, since its queued audio belongs to the old place, and opens a new one only if
// sound was playing. Adding 0.5 rounds to the nearest frame: 0.50004 s at 16000 Hz is 8000.64, so
// frame 8001.
void PulseAudioPlayer::setCurrentTime(double seconds) {
    const bool wasPlaying = isPlaying();
    closeStream();
    const auto end = static_cast<std::int64_t>(samples_.size());
    position_ = std::clamp<std::int64_t>(static_cast<std::int64_t>(seconds * sampleRate_ + 0.5), 0, end);
    if (wasPlaying) play();
}

void PulseAudioPlayer::pause() {
    if (!stream_) return;
    // Read before closing, which drops the stream and its clock.
    position_ = frameNow();
    closeStream();
}

void PulseAudioPlayer::play() {
    if (isPlaying()) return;
    if (stream_) { // finished: the stream only waits to be closed
        position_ = frameNow();
        closeStream();
    }
    if (connection_) {
        // The server went away since the last playback: a new connection finds it again.
        bool ready = false;
        {
            PulseConnection::Lock lock(*connection_);
            ready = connection_->isReady();
        }
        // Outside the block above, as the lock must be released while its connection still exists.
        if (!ready) connection_.reset();
    }
    if (!connection_) {
        auto connection = std::make_unique<PulseConnection>();
        if (!connection->connect())
            throw TavoError(QStringLiteral("The sound server is not answering, so nothing can be played."));
        connection_ = std::move(connection);
    }
    PulseConnection::Lock lock(*connection_);
    const pa_sample_spec spec{PA_SAMPLE_FLOAT32NE, static_cast<uint32_t>(sampleRate_), 1};
    stream_ = pa_stream_new(connection_->context(), "Tavo playback", &spec, nullptr);
    if (!stream_) throw serverProblem(pa_context_errno(connection_->context()));
    // Set before the callbacks are installed, since fill reads written_ and can run before this
    // function returns.
    startFrame_ = written_ = position_;
    draining_ = false;
    finished_ = false;
    pa_stream_set_write_callback(stream_, &PulseAudioPlayer::writable, this);
    pa_stream_set_state_callback(stream_, &PulseAudioPlayer::stateChanged, this);

    pa_buffer_attr attributes;
    attributes.maxlength = static_cast<uint32_t>(-1);
    // At 16000 Hz, 100 ms of mono float is 6400 bytes. The fields set to -1 leave the choice to
    // the server.
    attributes.tlength = static_cast<uint32_t>(pa_usec_to_bytes(queuedDuration, &spec));
    attributes.prebuf = attributes.minreq = static_cast<uint32_t>(-1);
    attributes.fragsize = static_cast<uint32_t>(-1);
    // The timing flags keep an estimate up to date on the client, so frameNow needs no round trip
    // to the server.
    const auto flags = static_cast<pa_stream_flags_t>(PA_STREAM_INTERPOLATE_TIMING | PA_STREAM_AUTO_TIMING_UPDATE |
                                                      PA_STREAM_ADJUST_LATENCY);
    if (pa_stream_connect_playback(stream_, nullptr, &attributes, flags, nullptr, nullptr) < 0) {
        const int code = pa_context_errno(connection_->context());
        pa_stream_unref(stream_);
        stream_ = nullptr;
        throw serverProblem(code);
    }
    const bool settled = connection_->waitUntil([this] {
        const pa_stream_state_t state = pa_stream_get_state(stream_);
        return state == PA_STREAM_READY || state == PA_STREAM_FAILED || state == PA_STREAM_TERMINATED;
    });
    if (!settled || pa_stream_get_state(stream_) != PA_STREAM_READY) {
        // A wait that ran out may leave no error in the context, so it gets its own code.
        const int code = settled ? pa_context_errno(connection_->context()) : PA_ERR_TIMEOUT;
        pa_stream_set_write_callback(stream_, nullptr, nullptr);
        pa_stream_set_state_callback(stream_, nullptr, nullptr);
        pa_stream_disconnect(stream_);
        pa_stream_unref(stream_);
        stream_ = nullptr;
        throw serverProblem(code);
    }
}

void PulseAudioPlayer::closeStream() {
    if (!stream_) return;
    PulseConnection::Lock lock(*connection_);
    // The callbacks come off first; otherwise the disconnect would reach stateChanged and set
    // finished_. position_ is not touched, so callers save the place themselves.
    pa_stream_set_write_callback(stream_, nullptr, nullptr);
    pa_stream_set_state_callback(stream_, nullptr, nullptr);
    if (pa_stream_get_state(stream_) == PA_STREAM_READY) pa_stream_disconnect(stream_);
    pa_stream_unref(stream_);
    stream_ = nullptr;
    finished_ = false;
    draining_ = false;
}

void PulseAudioPlayer::fill(std::size_t bytes) {
    const auto end = static_cast<std::int64_t>(samples_.size());
    // Room for 6400 bytes is 1600 frames; if 1000 remain, those are written and the drain follows
    // at once. An empty array goes straight to the drain.
    const auto frames = std::min<std::int64_t>(static_cast<std::int64_t>(bytes / sizeof(float)), end - written_);
    if (frames > 0) {
        // The server copies the data; our samples stay untouched.
        if (pa_stream_write(stream_, samples_.data() + written_, static_cast<size_t>(frames) * sizeof(float), nullptr,
                            0, PA_SEEK_RELATIVE) < 0)
            return;
        written_ += frames;
    }
    // draining_ limits this to one request per stream. Dropping the operation reference does not
    // cancel the drain.
    if (written_ >= end && !draining_) {
        draining_ = true;
        if (pa_operation* operation = pa_stream_drain(stream_, &PulseAudioPlayer::drained, this))
            pa_operation_unref(operation);
    }
}

void PulseAudioPlayer::writable(pa_stream*, size_t bytes, void* self) noexcept {
    static_cast<PulseAudioPlayer*>(self)->fill(bytes);
}

void PulseAudioPlayer::stateChanged(pa_stream* stream, void* self) noexcept {
    auto* player = static_cast<PulseAudioPlayer*>(self);
    // Wakes play, which waits for the stream to settle.
    player->connection_->signal();
    const pa_stream_state_t state = pa_stream_get_state(stream);
    // A stream the server ended (it went away, the output was removed) has stopped playing.
    if (state == PA_STREAM_FAILED || state == PA_STREAM_TERMINATED) player->finished_ = true;
}

// Runs once the server has played what was queued. The stream stays open, and frameNow returns the
// end until it is closed.
void PulseAudioPlayer::drained(pa_stream*, int, void* self) noexcept {
    static_cast<PulseAudioPlayer*>(self)->finished_ = true;
}

} // namespace tavo::pulse

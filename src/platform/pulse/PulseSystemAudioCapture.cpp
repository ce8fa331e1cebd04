#include "platform/pulse/PulseSystemAudioCapture.h"

#include "platform/pulse/PulseQueries.h"

#include <pulse/error.h>
#include <pulse/proplist.h>

#include <cstring>

namespace tavo::pulse {
namespace {

constexpr pa_sample_spec captureSpec{PA_SAMPLE_FLOAT32NE, AudioCapture::sampleRate, 1};
constexpr pa_usec_t blockDuration = 20'000; // about 20 ms per block, as for the microphone

QString noServerMessage() { return QStringLiteral("No sound server is running."); }
QString noOutputMessage() { return QStringLiteral("No sound output is available to record."); }

} // namespace

PulseSystemAudioCapture::~PulseSystemAudioCapture() { stop(); }

void PulseSystemAudioCapture::start(Handlers handlers) {
    stop();
    try {
        connect(std::move(handlers));
    } catch (...) {
        stop();
        throw;
    }
}

void PulseSystemAudioCapture::connect(Handlers handlers) {
    connection_ = std::make_unique<PulseConnection>();
    if (connection_->mainloop()) pa_threaded_mainloop_set_name(connection_->mainloop(), "tavo.meeting-system-audio");
    if (!connection_->connect()) throw TavoError(noServerMessage());

    // "@DEFAULT_MONITOR@" needs an output; without one the server's answer ("No such entity")
    // would say nothing to the user.
    const auto sink = defaultSinkName(*connection_);
    if (!sink || sink->isEmpty()) throw TavoError(noOutputMessage());

    PulseConnection::Lock lock(*connection_);
    pa_proplist* properties = pa_proplist_new();
    pa_proplist_sets(properties, PA_PROP_MEDIA_ROLE, "production");
    stream_ = pa_stream_new_with_proplist(connection_->context(), "Tavo meeting system audio", &captureSpec, nullptr,
                                          properties);
    pa_proplist_free(properties);
    if (!stream_) throw TavoError(QString::fromUtf8(pa_strerror(pa_context_errno(connection_->context()))));

    handlers_ = std::move(handlers);
    phase_ = Phase::starting;
    pa_stream_set_read_callback(stream_, &PulseSystemAudioCapture::readable, this);
    pa_stream_set_state_callback(stream_, &PulseSystemAudioCapture::stateChanged, this);

    pa_buffer_attr attributes;
    attributes.maxlength = static_cast<uint32_t>(-1);
    attributes.fragsize = static_cast<uint32_t>(pa_usec_to_bytes(blockDuration, &captureSpec));
    attributes.tlength = attributes.prebuf = attributes.minreq = static_cast<uint32_t>(-1);
    const auto flags = static_cast<pa_stream_flags_t>(PA_STREAM_ADJUST_LATENCY | PA_STREAM_DONT_MOVE);
    const auto failure = [this] {
        if (!connection_->isReady()) return TavoError(noServerMessage());
        const int code = pa_context_errno(connection_->context());
        if (code == PA_ERR_NOENTITY) return TavoError(noOutputMessage());
        return TavoError(QString::fromUtf8(pa_strerror(code)) + QLatin1Char('.'));
    };
    if (pa_stream_connect_record(stream_, "@DEFAULT_MONITOR@", &attributes, flags) < 0) throw failure();

    const bool settled = connection_->waitUntil([this] {
        const pa_stream_state_t state = pa_stream_get_state(stream_);
        return state == PA_STREAM_READY || state == PA_STREAM_FAILED || state == PA_STREAM_TERMINATED;
    });
    if (!settled && connection_->isReady()) throw TavoError(QStringLiteral("The sound server did not answer in time."));
    if (pa_stream_get_state(stream_) != PA_STREAM_READY) throw failure();
    phase_ = Phase::running;
}

void PulseSystemAudioCapture::stop() {
    if (!connection_) return;
    {
        PulseConnection::Lock lock(*connection_);
        phase_ = Phase::idle;
        if (stream_) {
            pa_stream_set_read_callback(stream_, nullptr, nullptr);
            pa_stream_set_state_callback(stream_, nullptr, nullptr);
            if (pa_stream_get_state(stream_) == PA_STREAM_READY) pa_stream_disconnect(stream_);
            pa_stream_unref(stream_);
            stream_ = nullptr;
        }
    }
    connection_.reset(); // joins the event thread: no callback runs after this
    handlers_ = {};
}

void PulseSystemAudioCapture::readable(pa_stream* stream, size_t, void* self) noexcept {
    auto* capture = static_cast<PulseSystemAudioCapture*>(self);
    while (pa_stream_readable_size(stream) > 0) {
        const void* data = nullptr;
        size_t bytes = 0;
        if (pa_stream_peek(stream, &data, &bytes) < 0 || bytes == 0) return;
        // A hole (no data) holds nothing to keep.
        if (data) {
            try {
                capture->deliver(data, bytes);
            } catch (...) {
                // Nothing may unwind into libpulse; the block is lost, capture goes on.
            }
        }
        pa_stream_drop(stream);
    }
}

void PulseSystemAudioCapture::deliver(const void* data, size_t bytes) {
    const size_t frames = bytes / sizeof(float);
    if (frames == 0 || !handlers_.block) return;
    scratch_.resize(frames);
    std::memcpy(scratch_.data(), data, frames * sizeof(float));
    handlers_.block(std::span<const float>(scratch_.data(), frames));
}

void PulseSystemAudioCapture::stateChanged(pa_stream* stream, void* self) noexcept {
    auto* capture = static_cast<PulseSystemAudioCapture*>(self);
    capture->connection_->signal();
    const pa_stream_state_t state = pa_stream_get_state(stream);
    if (capture->phase_ != Phase::running || (state != PA_STREAM_FAILED && state != PA_STREAM_TERMINATED)) return;
    capture->phase_ = Phase::ended;
    try {
        const bool serverGone = !capture->connection_->isReady();
        const TavoError error(serverGone ? QStringLiteral("The sound server stopped.")
                                         : QStringLiteral("The sound output being recorded went away."));
        if (capture->handlers_.interrupted) capture->handlers_.interrupted(error);
    } catch (...) {
        // Nothing may unwind into libpulse; the owner still gets the take when it stops.
    }
}

} // namespace tavo::pulse

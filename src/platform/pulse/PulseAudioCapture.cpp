#include "platform/pulse/PulseAudioCapture.h"

#include "platform/AudioInputDevice.h"
#include "platform/pulse/PulseQueries.h"

#include <pulse/error.h>

#include <cstring>

namespace tavo::pulse {
namespace {

constexpr pa_sample_spec captureSpec{PA_SAMPLE_FLOAT32NE, AudioCapture::sampleRate, 1};
// Blocks of about 20 ms: often enough for a live level, rare enough to cost next to nothing.
constexpr pa_usec_t blockDuration = 20'000;

QString describe(const pa_sample_spec& spec) {
    char text[PA_SAMPLE_SPEC_SNPRINT_MAX];
    pa_sample_spec_snprint(text, sizeof text, &spec);
    return QString::fromUtf8(text);
}

} // namespace

PulseAudioCapture::~PulseAudioCapture() { stop(); }

void PulseAudioCapture::open(const std::optional<QString>& sourceName) {
    stop();
    try {
        connect(sourceName);
    } catch (...) {
        stop();
        throw;
    }
}

void PulseAudioCapture::connect(const std::optional<QString>& sourceName) {
    connection_ = std::make_unique<PulseConnection>();
    if (!connection_->connect()) throw TavoError(AudioInputDevice::noInputDeviceMessage());

    int error = 0;
    const auto source = sourceNamed(*connection_, sourceName.value_or(QStringLiteral("@DEFAULT_SOURCE@")), &error);
    if (!source) {
        if (!sourceName || error == PA_ERR_CONNECTIONTERMINATED || error == PA_ERR_TIMEOUT)
            throw TavoError(AudioInputDevice::noInputDeviceMessage());
        if (error == PA_ERR_NOENTITY) throw TavoError(AudioInputDevice::noLongerAvailableMessage());
        throw TavoError(AudioInputDevice::couldNotUseMessage(error));
    }
    if (source->sampleSpec.rate == 0 || source->sampleSpec.channels == 0)
        throw TavoError(AudioInputDevice::noInputDeviceMessage());

    PulseConnection::Lock lock(*connection_);
    stream_ = pa_stream_new(connection_->context(), "Tavo recording", &captureSpec, nullptr);
    if (!stream_)
        throw TavoError(
            QStringLiteral("Could not prepare audio conversion from %1.").arg(describe(source->sampleSpec)));
    sourceName_ = sourceName;
}

void PulseAudioCapture::begin(Handlers handlers) {
    if (!connection_ || !stream_) throw TavoError(AudioInputDevice::noInputDeviceMessage());
    PulseConnection::Lock lock(*connection_);
    handlers_ = std::move(handlers);
    phase_ = Phase::starting;
    pa_stream_set_read_callback(stream_, &PulseAudioCapture::readable, this);
    pa_stream_set_state_callback(stream_, &PulseAudioCapture::stateChanged, this);

    pa_buffer_attr attributes;
    attributes.maxlength = static_cast<uint32_t>(-1);
    attributes.fragsize = static_cast<uint32_t>(pa_usec_to_bytes(blockDuration, &captureSpec));
    attributes.tlength = attributes.prebuf = attributes.minreq = static_cast<uint32_t>(-1);
    const QByteArray device = sourceName_ ? sourceName_->toUtf8() : QByteArray();
    if (pa_stream_connect_record(stream_, sourceName_ ? device.constData() : nullptr, &attributes,
                                 PA_STREAM_ADJUST_LATENCY) < 0)
        throw startFailure(pa_context_errno(connection_->context()));

    const bool settled = connection_->waitUntil([this] {
        const pa_stream_state_t state = pa_stream_get_state(stream_);
        return state == PA_STREAM_READY || state == PA_STREAM_FAILED || state == PA_STREAM_TERMINATED;
    });
    if (!settled || pa_stream_get_state(stream_) != PA_STREAM_READY)
        throw startFailure(settled ? pa_context_errno(connection_->context()) : PA_ERR_TIMEOUT);
    phase_ = Phase::running;
}

TavoError PulseAudioCapture::startFailure(int code) const {
    if (!connection_->isReady()) return TavoError(AudioInputDevice::noInputDeviceMessage());
    if (sourceName_) {
        if (code == PA_ERR_NOENTITY) return TavoError(AudioInputDevice::noLongerAvailableMessage());
        return TavoError(AudioInputDevice::couldNotUseMessage(code));
    }
    return TavoError(QString::fromUtf8(pa_strerror(code)));
}

void PulseAudioCapture::stop() {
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
    sourceName_.reset();
}

void PulseAudioCapture::readable(pa_stream* stream, size_t, void* self) noexcept {
    auto* capture = static_cast<PulseAudioCapture*>(self);
    while (pa_stream_readable_size(stream) > 0) {
        const void* data = nullptr;
        size_t bytes = 0;
        if (pa_stream_peek(stream, &data, &bytes) < 0 || bytes == 0) return;
        // A hole (no data) is skipped: the server lost those frames, there is nothing to keep.
        if (data) {
            try {
                capture->deliver(data, bytes);
            } catch (...) {
                // A handler's failure must not unwind into libpulse; the block is lost, capture goes on.
            }
        }
        pa_stream_drop(stream);
    }
}

void PulseAudioCapture::deliver(const void* data, size_t bytes) {
    const size_t frames = bytes / sizeof(float);
    if (frames == 0 || !handlers_.block) return;
    scratch_.resize(frames);
    std::memcpy(scratch_.data(), data, frames * sizeof(float));
    handlers_.block(std::span<const float>(scratch_.data(), frames));
}

void PulseAudioCapture::stateChanged(pa_stream* stream, void* self) noexcept {
    auto* capture = static_cast<PulseAudioCapture*>(self);
    capture->connection_->signal();
    const pa_stream_state_t state = pa_stream_get_state(stream);
    if (capture->phase_ != Phase::running || (state != PA_STREAM_FAILED && state != PA_STREAM_TERMINATED)) return;
    capture->phase_ = Phase::ended;
    try {
        const bool serverGone = !capture->connection_->isReady();
        const TavoError error(serverGone ? QStringLiteral("The recording stopped because the sound server went away.")
                                         : QStringLiteral("The recording stopped because the microphone went away."));
        if (capture->handlers_.interrupted) capture->handlers_.interrupted(error);
    } catch (...) {
        // Nothing may unwind into libpulse; the owner still gets the take when it stops.
    }
}

} // namespace tavo::pulse

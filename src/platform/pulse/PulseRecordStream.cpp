#include "platform/pulse/PulseRecordStream.h"

#include <pulse/proplist.h>

#include <cstring>

namespace tavo::pulse {
PulseConnection::Reach PulseRecordStream::connect(const char* threadName, std::stop_token cancel) {
    stop();
    connection_ = std::make_unique<PulseConnection>();
    if (threadName && connection_->mainloop()) pa_threaded_mainloop_set_name(connection_->mainloop(), threadName);
    // Runs at once when the cancel was already asked for.
    if (cancel.stop_possible()) cancelWatch_.emplace(std::move(cancel), Canceller{connection_.get()});
    return connection_->reach();
}

bool PulseRecordStream::create(const char* name, const char* mediaRole) {
    // switchTo() hands in this stream's own name and role: they are copied before being replaced,
    // and only the copies are used afterwards.
    QByteArray newName(name);
    QByteArray newRole = mediaRole ? QByteArray(mediaRole) : QByteArray();
    name_ = std::move(newName);
    mediaRole_ = std::move(newRole);
    pa_proplist* properties = pa_proplist_new();
    if (!mediaRole_.isEmpty()) pa_proplist_sets(properties, PA_PROP_MEDIA_ROLE, mediaRole_.constData());
    stream_ = pa_stream_new_with_proplist(connection_->context(), name_.constData(), &sampleSpec, nullptr, properties);
    pa_proplist_free(properties);
    return stream_ != nullptr;
}

bool PulseRecordStream::connectRecord(const char* device) {
    pa_stream_set_read_callback(stream_, &PulseRecordStream::readable, this);
    pa_stream_set_state_callback(stream_, &PulseRecordStream::stateChanged, this);
    pa_buffer_attr attributes;
    attributes.maxlength = static_cast<uint32_t>(-1);
    attributes.fragsize = static_cast<uint32_t>(
        pa_usec_to_bytes(static_cast<pa_usec_t>(std::chrono::microseconds(blockDuration_).count()), &sampleSpec));
    attributes.tlength = attributes.prebuf = attributes.minreq = static_cast<uint32_t>(-1);
    return pa_stream_connect_record(stream_, device, &attributes,
                                    static_cast<pa_stream_flags_t>(flags_ | PA_STREAM_ADJUST_LATENCY)) >= 0;
}

bool PulseRecordStream::switchTo(const char* device) {
    release();
    if (!create(name_.constData(), mediaRole_.isEmpty() ? nullptr : mediaRole_.constData())) return false;
    // Running at once: its blocks and its own end arrive as the first stream's did.
    phase_ = Phase::running;
    return connectRecord(device);
}

void PulseRecordStream::reportInterrupted(const QString& message) {
    phase_ = Phase::ended;
    try {
        if (handlers_.interrupted) handlers_.interrupted(TavoError(message));
    } catch (...) {
        // Nothing may unwind into libpulse; the owner still gets the take when it stops.
    }
}

PulseRecordStream::Start PulseRecordStream::record(const char* device, pa_stream_flags_t flags,
                                                   AudioCapture::Handlers handlers) {
    handlers_ = std::move(handlers);
    flags_ = flags;
    phase_ = Phase::starting;
    if (!connectRecord(device)) return Start::refused;

    const bool settled = connection_->waitUntil([this] {
        const pa_stream_state_t state = pa_stream_get_state(stream_);
        return state == PA_STREAM_READY || state == PA_STREAM_FAILED || state == PA_STREAM_TERMINATED;
    });
    if (!settled) return Start::timedOut;
    if (pa_stream_get_state(stream_) != PA_STREAM_READY) return Start::refused;
    phase_ = Phase::running;
    return Start::running;
}

int PulseRecordStream::errorCode() const { return pa_context_errno(connection_->context()); }

void PulseRecordStream::release() {
    if (!stream_) return;
    pa_stream_set_read_callback(stream_, nullptr, nullptr);
    pa_stream_set_state_callback(stream_, nullptr, nullptr);
    if (pa_stream_get_state(stream_) == PA_STREAM_READY) pa_stream_disconnect(stream_);
    pa_stream_unref(stream_);
    stream_ = nullptr;
}

void PulseRecordStream::stop() {
    if (!connection_) return;
    // Outside the lock: a cancel running on another thread takes it, and this waits for that
    // cancel to finish.
    cancelWatch_.reset();
    {
        PulseConnection::Lock lock(*connection_);
        phase_ = Phase::idle;
        release();
    }
    connection_.reset(); // joins the event thread: no callback runs after this
    handlers_ = {};
}

void PulseRecordStream::readable(pa_stream* stream, size_t, void* self) noexcept {
    auto* recording = static_cast<PulseRecordStream*>(self);
    while (pa_stream_readable_size(stream) > 0) {
        const void* data = nullptr;
        size_t bytes = 0;
        if (pa_stream_peek(stream, &data, &bytes) < 0 || bytes == 0) return;
        // A hole (no data) is skipped: the server lost those frames, there is nothing to keep.
        if (data) {
            try {
                recording->deliver(data, bytes);
            } catch (...) {
                // A handler's failure must not unwind into libpulse; the block is lost, capture goes on.
            }
        }
        pa_stream_drop(stream);
    }
}

void PulseRecordStream::deliver(const void* data, size_t bytes) {
    const size_t frames = bytes / sizeof(float);
    if (frames == 0 || !handlers_.block) return;
    scratch_.resize(frames);
    std::memcpy(scratch_.data(), data, frames * sizeof(float));
    handlers_.block(std::span<const float>(scratch_.data(), frames));
}

void PulseRecordStream::stateChanged(pa_stream* stream, void* self) noexcept {
    auto* recording = static_cast<PulseRecordStream*>(self);
    recording->connection_->signal();
    const pa_stream_state_t state = pa_stream_get_state(stream);
    if (recording->phase_ != Phase::running || (state != PA_STREAM_FAILED && state != PA_STREAM_TERMINATED)) return;
    const bool serverGone = !recording->connection_->isReady();
    if (!serverGone && recording->onSourceLost) {
        recording->phase_ = Phase::ended;
        recording->onSourceLost();
        return;
    }
    recording->reportInterrupted(serverGone ? recording->endMessages_.serverGone : recording->endMessages_.sourceGone);
}

} // namespace tavo::pulse

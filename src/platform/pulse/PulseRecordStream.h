#pragma once

#include "core/TavoError.h"
#include "platform/AudioCapture.h"
#include "platform/pulse/PulseConnection.h"

#include <pulse/stream.h>

#include <memory>
#include <vector>

namespace tavo::pulse {

// A record stream of 16 kHz mono float on a server connection of its own, delivering blocks of
// about 20 ms on the connection's event thread. The microphone and the system-audio captures
// differ only in which source they record and in what they tell the user; this is the rest.
class PulseRecordStream {
public:
    static constexpr pa_sample_spec sampleSpec{PA_SAMPLE_FLOAT32NE, AudioCapture::sampleRate, 1};

    // What the owner is told when the running stream ends on its own.
    struct EndMessages {
        QString serverGone;
        QString sourceGone;
    };
    enum class Start { running, refused, timedOut };

    explicit PulseRecordStream(EndMessages endMessages) : endMessages_(std::move(endMessages)) {}
    ~PulseRecordStream() { stop(); }
    PulseRecordStream(const PulseRecordStream&) = delete;
    PulseRecordStream& operator=(const PulseRecordStream&) = delete;

    // Makes the connection (its event thread named `threadName` when given) and waits until the
    // server answers; false when it does not.
    bool connect(const char* threadName = nullptr);
    PulseConnection& connection() { return *connection_; }
    bool isConnected() const { return connection_ != nullptr; }

    // With the connection's Lock held: the unconnected stream; false when the server refused it.
    bool create(const char* name, pa_proplist* properties = nullptr);
    bool hasStream() const { return stream_ != nullptr; }

    // With the connection's Lock held: records `device` (the server's default source when null)
    // and waits until blocks flow; after `refused` the server's error code says why.
    Start record(const char* device, pa_stream_flags_t flags, AudioCapture::Handlers handlers);
    int errorCode() const;

    // Ends the stream and lets go of the server; no handler runs once it returns.
    void stop();

private:
    enum class Phase { idle, starting, running, ended };

    static void readable(pa_stream* stream, size_t bytes, void* self) noexcept;
    static void stateChanged(pa_stream* stream, void* self) noexcept;
    void deliver(const void* data, size_t bytes);

    EndMessages endMessages_;
    std::unique_ptr<PulseConnection> connection_;
    pa_stream* stream_ = nullptr;
    // Touched on the event thread, or with the connection's lock held.
    AudioCapture::Handlers handlers_;
    Phase phase_ = Phase::idle;
    std::vector<float> scratch_;
};

} // namespace tavo::pulse

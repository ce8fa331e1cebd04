#pragma once

#include "core/TavoError.h"
#include "platform/AudioCapture.h"
#include "platform/pulse/PulseConnection.h"

#include <pulse/stream.h>

#include <QByteArray>

#include <chrono>
#include <functional>
#include <memory>
#include <optional>
#include <stop_token>
#include <vector>

namespace tavo::pulse {

// A record stream of 16 kHz mono float on a server connection of its own, delivering blocks (of
// about 20 ms unless asked otherwise) on the connection's event thread. The microphone and the system-audio captures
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

    // Blocks of about 20 ms: often enough for a live level and for the live preview, rare enough
    // to cost next to nothing.
    static constexpr std::chrono::milliseconds defaultBlockDuration{20};

    explicit PulseRecordStream(EndMessages endMessages, std::chrono::milliseconds blockDuration = defaultBlockDuration)
        : endMessages_(std::move(endMessages)), blockDuration_(blockDuration) {}
    ~PulseRecordStream() { stop(); }
    PulseRecordStream(const PulseRecordStream&) = delete;
    PulseRecordStream& operator=(const PulseRecordStream&) = delete;

    // Makes the connection (its event thread named `threadName` when given) and waits until the
    // server answers. Once `cancel` is requested, from any thread, this and every later wait on
    // the connection give up at once, until stop().
    PulseConnection::Reach connect(const char* threadName = nullptr, std::stop_token cancel = {});
    PulseConnection& connection() { return *connection_; }
    bool isConnected() const { return connection_ != nullptr; }

    // With the connection's Lock held: the unconnected stream, with the media role when given;
    // false when the server refused it.
    bool create(const char* name, const char* mediaRole = nullptr);
    bool hasStream() const { return stream_ != nullptr; }

    // With the connection's Lock held: records `device` (the server's default source when null)
    // and waits until blocks flow; after `refused` the server's error code says why.
    Start record(const char* device, pa_stream_flags_t flags, AudioCapture::Handlers handlers);
    int errorCode() const;
    bool isRunning() const { return phase_ == Phase::running; }

    // Set before record(): called on the event thread, in place of telling the owner, when the
    // running stream ends while the server still stands (what it recorded went away). The owner
    // then moves on with switchTo or gives up with reportInterrupted.
    std::function<void()> onSourceLost;
    // On the event thread: goes on recording from `device` into the same handlers; the old
    // stream ends untold. False when the new stream could not even be asked for.
    bool switchTo(const char* device);
    // On the event thread: the recording has ended; the owner's handler hears `message`.
    void reportInterrupted(const QString& message);

    // Ends the stream and lets go of the server; no handler runs once it returns.
    void stop();

private:
    enum class Phase { idle, starting, running, ended };

    static void readable(pa_stream* stream, size_t bytes, void* self) noexcept;
    static void stateChanged(pa_stream* stream, void* self) noexcept;
    void deliver(const void* data, size_t bytes);

    EndMessages endMessages_;
    std::chrono::milliseconds blockDuration_;
    void release();
    bool connectRecord(const char* device);

    struct Canceller {
        PulseConnection* connection;
        void operator()() const noexcept { connection->cancel(); }
    };

    std::unique_ptr<PulseConnection> connection_;
    // Ends before the connection it points at.
    std::optional<std::stop_callback<Canceller>> cancelWatch_;
    pa_stream* stream_ = nullptr;
    QByteArray name_;
    QByteArray mediaRole_;
    pa_stream_flags_t flags_ = PA_STREAM_NOFLAGS;
    // Touched on the event thread, or with the connection's lock held.
    AudioCapture::Handlers handlers_;
    Phase phase_ = Phase::idle;
    std::vector<float> scratch_;
};

} // namespace tavo::pulse

#pragma once

#include "platform/AudioCapture.h"
#include "platform/pulse/PulseConnection.h"

#include <pulse/stream.h>

#include <memory>
#include <vector>

namespace tavo::pulse {

// A record stream of 16 kHz mono float on its own server connection; blocks arrive on the
// connection's event thread about every 20 ms.
class PulseAudioCapture final : public AudioCapture {
public:
    PulseAudioCapture() = default;
    ~PulseAudioCapture() override;

    void open(const std::optional<QString>& sourceName) override;
    void begin(Handlers handlers) override;
    void stop() override;

private:
    enum class Phase { idle, starting, running, ended };

    void connect(const std::optional<QString>& sourceName);
    static void readable(pa_stream* stream, size_t bytes, void* self) noexcept;
    static void stateChanged(pa_stream* stream, void* self) noexcept;
    void deliver(const void* data, size_t bytes);
    TavoError startFailure(int code) const;

    std::unique_ptr<PulseConnection> connection_;
    pa_stream* stream_ = nullptr;
    std::optional<QString> sourceName_;
    // Touched on the event thread, or with the connection's lock held.
    Handlers handlers_;
    Phase phase_ = Phase::idle;
    std::vector<float> scratch_;
};

} // namespace tavo::pulse

#pragma once

#include "platform/SystemAudioCapture.h"
#include "platform/pulse/PulseConnection.h"

#include <pulse/stream.h>

#include <memory>
#include <vector>

namespace tavo::pulse {

// A record stream of 16 kHz mono float on the default output's monitor ("@DEFAULT_MONITOR@"),
// on its own connection whose event thread is named "tavo.meeting-system-audio". The stream may
// not be moved: when its output goes away it ends and says so, instead of being carried over
// by the server to another source such as the microphone.
class PulseSystemAudioCapture final : public SystemAudioCapture {
public:
    PulseSystemAudioCapture() = default;
    ~PulseSystemAudioCapture() override;

    void start(Handlers handlers) override;
    void stop() override;

private:
    enum class Phase { idle, starting, running, ended };

    void connect(Handlers handlers);
    static void readable(pa_stream* stream, size_t bytes, void* self) noexcept;
    static void stateChanged(pa_stream* stream, void* self) noexcept;
    void deliver(const void* data, size_t bytes);

    std::unique_ptr<PulseConnection> connection_;
    pa_stream* stream_ = nullptr;
    // Touched on the event thread, or with the connection's lock held.
    Handlers handlers_;
    Phase phase_ = Phase::idle;
    std::vector<float> scratch_;
};

} // namespace tavo::pulse

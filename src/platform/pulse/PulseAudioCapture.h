#pragma once

#include "platform/AudioCapture.h"
#include "platform/pulse/PulseRecordStream.h"

namespace tavo::pulse {

// A record stream of 16 kHz mono float on its own server connection; blocks arrive on the
// connection's event thread about every `blockDuration`.
class PulseAudioCapture final : public AudioCapture {
public:
    explicit PulseAudioCapture(std::chrono::milliseconds blockDuration = PulseRecordStream::defaultBlockDuration);
    ~PulseAudioCapture() override;

    void open(const std::optional<QString>& sourceName, std::stop_token cancel) override;
    void begin(Handlers handlers) override;
    void stop() override;

private:
    void connect(const std::optional<QString>& sourceName, std::stop_token cancel);
    TavoError startFailure(int code);
    // A wait that ran out: the server stopped replying, or the owner called the start off.
    TavoError waitFailure();

    PulseRecordStream recording_;
    std::optional<QString> sourceName_;
};

} // namespace tavo::pulse

#pragma once

#include "platform/SystemAudioCapture.h"
#include "platform/pulse/PulseRecordStream.h"

namespace tavo::pulse {

// A record stream of 16 kHz mono float on the default output's monitor ("@DEFAULT_MONITOR@"),
// on its own connection whose event thread is named "tavo.meeting-system-audio". The stream may
// not be moved: when its output goes away it ends and says so, instead of being carried over
// by the server to another source such as the microphone.
class PulseSystemAudioCapture final : public SystemAudioCapture {
public:
    PulseSystemAudioCapture();
    ~PulseSystemAudioCapture() override;

    void start(Handlers handlers) override;
    void stop() override;

private:
    void connect(Handlers handlers);
    TavoError failure();

    PulseRecordStream recording_;
};

} // namespace tavo::pulse

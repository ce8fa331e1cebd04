#pragma once

#include "platform/SystemAudioCapture.h"
#include "platform/pulse/PulseRecordStream.h"

#include <pulse/introspect.h>
#include <pulse/subscribe.h>

namespace tavo::pulse {

// A record stream of 16 kHz mono float on the default output's monitor ("@DEFAULT_MONITOR@"),
// on its own connection whose event thread is named "tavo.meeting-system-audio". When the user
// changes the default output, or the output goes away and another takes its place, recording
// goes on from the new output's monitor. The server itself may not move the stream: with no
// output left it ends and says so, instead of being carried over to another source such as
// the microphone.
class PulseSystemAudioCapture final : public SystemAudioCapture {
public:
    PulseSystemAudioCapture();
    ~PulseSystemAudioCapture() override;

    void start(Handlers handlers) override;
    void stop() override;

private:
    void connect(Handlers handlers);
    TavoError failure();
    // On the event thread.
    static void serverChanged(pa_context* context, pa_subscription_event_type_t type, uint32_t index,
                              void* self) noexcept;
    static void serverInfo(pa_context* context, const pa_server_info* info, void* self) noexcept;
    void askForDefaultOutput(bool lost);

    PulseRecordStream recording_;
    // Touched on the event thread, or with the connection's lock held.
    QByteArray outputSink_; // whose monitor is recorded
    bool outputLost_ = false;
};

} // namespace tavo::pulse

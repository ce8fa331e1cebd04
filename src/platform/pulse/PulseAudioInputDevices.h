#pragma once

#include "platform/AudioInputDevice.h"

namespace tavo::pulse {

// The server's sources that are microphones: every source but the monitors of outputs. A
// device's name is its description, its identifier its source name.
class PulseAudioInputDevices final : public AudioInputDevices {
protected:
    std::optional<std::vector<AudioInputDeviceDescriptor>> discover() override;
};

} // namespace tavo::pulse

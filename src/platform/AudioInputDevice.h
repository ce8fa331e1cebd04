#pragma once

#include "platform/AudioInputDeviceDescriptor.h"

#include <QString>

#include <optional>
#include <vector>

namespace tavo {

// The microphones present on the sound server, listed on demand.
class AudioInputDevices {
public:
    virtual ~AudioInputDevices() = default;

    // The microphones present now (monitors of outputs excluded), sorted by name; devices with
    // equal names keep the server's order. Empty when the server cannot be reached.
    std::vector<AudioInputDeviceDescriptor> available();
    // As available(), but nothing when the server could not be reached or did not answer, so a
    // caller can tell a server without microphones from one that is away.
    std::optional<std::vector<AudioInputDeviceDescriptor>> availableIfReachable();

protected:
    // The microphones in the order the server reports them; nothing when the server could not be
    // reached or did not answer.
    virtual std::optional<std::vector<AudioInputDeviceDescriptor>> discover() = 0;
};

// The rules for choosing among microphones; they need no server.
namespace AudioInputDevice {

// Localized, case-insensitive, ascending and stable.
std::vector<AudioInputDeviceDescriptor> sortedByName(std::vector<AudioInputDeviceDescriptor> devices);

// The device a stored choice stands for: the one whose identifier matches exactly, else the
// first listed device; nothing for an empty list.
std::optional<AudioInputDeviceDescriptor> selected(const std::vector<AudioInputDeviceDescriptor>& devices,
                                                   const std::optional<QString>& preferredID);

// The errors of pointing a recording at a chosen microphone (inline: the sound-server
// implementations word their errors with them).
inline QString noLongerAvailableMessage() { return QStringLiteral("The selected microphone is no longer available."); }
inline QString couldNotUseMessage(int status) {
    return QStringLiteral("Tavo could not use the selected microphone (%1).").arg(status);
}
inline QString noInputDeviceMessage() { return QStringLiteral("No audio input device available."); }
inline QString serverNotAnsweringMessage() { return QStringLiteral("The sound server is not answering."); }

} // namespace AudioInputDevice
} // namespace tavo

/*
 * Lists microphones over a connection that lasts for one call. A failed connection or query
 * returns nothing, while an empty vector means the server answered with no source other than
 * monitors.
 */
#include "platform/pulse/PulseAudioInputDevices.h"

#include "platform/pulse/PulseConnection.h"
#include "platform/pulse/PulseQueries.h"

namespace tavo::pulse {

std::optional<std::vector<AudioInputDeviceDescriptor>> PulseAudioInputDevices::discover() {
    PulseConnection connection;
    if (!connection.connect()) return std::nullopt;
    const auto sources = listSources(connection);
    if (!sources) return std::nullopt;
    std::vector<AudioInputDeviceDescriptor> devices;
    for (const SourceDetails& source : *sources)
        if (!source.isMonitor) devices.push_back({source.description, source.name});
    return devices;
}

} // namespace tavo::pulse

/*
 * Device lists come from a subclass's discover() and are sorted by name on the way out, so
 * selected(), given such a list, falls back to the first name in it. A failed listing stays
 * distinct from an empty one until available() merges the two.
 */
#include "platform/AudioInputDevice.h"

#include <QCollator>
#include <QLocale>

#include <algorithm>

namespace tavo {

std::vector<AudioInputDeviceDescriptor> AudioInputDevices::available() {
    return availableIfReachable().value_or(std::vector<AudioInputDeviceDescriptor>());
}

std::optional<std::vector<AudioInputDeviceDescriptor>> AudioInputDevices::availableIfReachable() {
    std::optional<std::vector<AudioInputDeviceDescriptor>> devices = discover();
    if (!devices) return std::nullopt;
    return AudioInputDevice::sortedByName(std::move(*devices));
}

namespace AudioInputDevice {

std::vector<AudioInputDeviceDescriptor> sortedByName(std::vector<AudioInputDeviceDescriptor> devices) {
    QCollator collator{QLocale()};
    collator.setCaseSensitivity(Qt::CaseInsensitive);
    // Stability matters because "USB Mic" and "usb mic" compare equal here and must keep their
    // incoming order.
    std::stable_sort(devices.begin(), devices.end(),
                     [&](const auto& a, const auto& b) { return collator.compare(a.name, b.name) < 0; });
    return devices;
}

std::optional<AudioInputDeviceDescriptor> selected(const std::vector<AudioInputDeviceDescriptor>& devices,
                                                   const std::optional<QString>& preferredID) {
    if (preferredID) {
        const auto match = std::find_if(devices.begin(), devices.end(),
                                        [&](const auto& device) { return device.uniqueID == *preferredID; });
        // An unmatched choice falls through: with devices A and B, a stored C yields A.
        if (match != devices.end()) return *match;
    }
    if (devices.empty()) return std::nullopt;
    return devices.front();
}

} // namespace AudioInputDevice
} // namespace tavo

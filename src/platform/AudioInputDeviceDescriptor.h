#pragma once

#include <QString>

namespace tavo {

// A microphone the sound server offers. `uniqueID` is the server's source name, the stable key
// stored as the user's choice; `name` is what the user sees.
struct AudioInputDeviceDescriptor {
    QString name;
    QString uniqueID;

    friend bool operator==(const AudioInputDeviceDescriptor&, const AudioInputDeviceDescriptor&) = default;
};

} // namespace tavo

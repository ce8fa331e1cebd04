#pragma once

#include <functional>

namespace tavo::TavoReduceMotion {

// Whether the user asked for less motion. TAVO_REDUCE_MOTION=1 or 0 decides first (checks and
// screenshots pin it); then the desktop's own setting: the source the application installs
// (GNOME's animation switch as the X settings daemon publishes it), else KDE's animation factor 0.
bool isOn();

// The desktop's answer; the application installs the one that reads the running session.
// An empty function leaves only the environment and KDE's configuration.
void setSystemSource(std::function<bool()> source);

} // namespace tavo::TavoReduceMotion

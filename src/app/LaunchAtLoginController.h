#pragma once

#include <QString>

namespace tavo::LaunchAtLoginController {

// Whether the desktop session starts Tavo when the user logs in, read back from the session's
// autostart entry "tavo.desktop" in the user's autostart folder.
enum class Status {
    notRegistered, // no entry (or none the session could use)
    enabled,
    disabled, // the entry exists but the session's own settings turned it off
};

// "$XDG_CONFIG_HOME/autostart/tavo.desktop" (by default under ~/.config).
QString autostartFilePath();

Status status();

// Turns launch at login on (writes the entry for the running program) or off (removes it).
// Nothing happens when the status already matches; throws TavoError when the entry cannot be
// written or removed. Main thread.
void setEnabled(bool enabled);

} // namespace tavo::LaunchAtLoginController

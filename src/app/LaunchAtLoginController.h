#pragma once

#include "core/SerialQueue.h"

#include <QObject>
#include <QString>

#include <functional>
#include <optional>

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
// written or removed. It waits for the disk: the window asks through LaunchAtLoginChanges.
void setEnabled(bool enabled);

// The user's changes of launch at login, made in order on a queue of their own
// ("tavo.launch-at-login"), where the entry is written and synced, so the window never waits for
// the disk. Lives on the main thread; what was asked for is made before it goes.
class Changes {
public:
    // The reason when the change could not be made, nothing when it was; on the main thread.
    using Done = std::function<void(const std::optional<QString>& failure)>;

    Changes();
    ~Changes();
    Changes(const Changes&) = delete;
    Changes& operator=(const Changes&) = delete;

    void setEnabled(bool enabled, Done done);

private:
    QObject replies_; // the answers come back through it while this lives
    SerialQueue queue_;
};

} // namespace tavo::LaunchAtLoginController

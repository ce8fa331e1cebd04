#pragma once

#include <QString>
#include <QStringList>

#include <functional>
#include <optional>

namespace tavo {

// The desktop's own settings for what Tavo needs: where the desktop offers a matching page,
// the command that opens it; otherwise a text that explains what to do.
namespace DesktopSettingsPanes {

enum class Pane { accessibility, microphone };

struct Command {
    QString program;
    QStringList arguments;
    friend bool operator==(const Command&, const Command&) = default;
};

// The command for `pane` on the desktop named by XDG_CURRENT_DESKTOP (e.g. "ubuntu:GNOME"),
// among the programs `installed` finds; nothing when none fits.
std::optional<Command> command(Pane pane, const QString& currentDesktop,
                               const std::function<bool(const QString&)>& installed);

// The command for `pane` on this desktop: XDG_CURRENT_DESKTOP and the programs on the path.
std::optional<Command> onThisDesktop(Pane pane);

// What the user knows the page the command opens as, for texts that send them there ("Sound
// Settings", "PulseAudio Volume Control").
QString name(const Command& command);

// The explanation shown when no settings page can be opened.
QString explanation(Pane pane);
QString title(Pane pane);

// Opens the pane on this desktop, or shows the explanation in a small window.
void open(Pane pane);

} // namespace DesktopSettingsPanes
} // namespace tavo

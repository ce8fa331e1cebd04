/*
 * Finds a settings program for a pane and starts it, or falls back to a message box. open asks
 * onThisDesktop, which feeds the environment and a path lookup to command; that function reads no
 * global state itself, so its choice follows from its parameters alone. name works backwards from
 * a finished command to the title a user would recognise, so the programs and arguments in the two
 * functions must be changed together.
 */
#include "app/DesktopSettingsPanes.h"

#include <QMessageBox>
#include <QProcess>
#include <QProcessEnvironment>
#include <QStandardPaths>

namespace tavo::DesktopSettingsPanes {
namespace {

// Compares whole colon-separated parts, ignoring case: "ubuntu:GNOME" gives "ubuntu" and "GNOME"
// and matches the latter, while an empty string has no parts and matches nothing.
bool isDesktop(const QString& currentDesktop, std::initializer_list<const char*> names) {
    const QStringList parts = currentDesktop.split(QLatin1Char(':'), Qt::SkipEmptyParts);
    for (const QString& part : parts)
        for (const char* name : names)
            if (part.compare(QLatin1String(name), Qt::CaseInsensitive) == 0) return true;
    return false;
}

} // namespace

std::optional<Command> command(Pane pane, const QString& currentDesktop,
                               const std::function<bool(const QString&)>& installed) {
    const bool accessibility = pane == Pane::accessibility;
    // In order of preference, the desktop's own page before the mixer. The tests are independent,
    // so a desktop that names two families offers both.
    std::vector<Command> candidates;
    if (isDesktop(currentDesktop, {"GNOME", "Unity", "Budgie"})) {
        candidates.push_back({QStringLiteral("gnome-control-center"),
                              {accessibility ? QStringLiteral("universal-access") : QStringLiteral("sound")}});
    }
    if (isDesktop(currentDesktop, {"KDE"})) {
        candidates.push_back({QStringLiteral("systemsettings"),
                              {accessibility ? QStringLiteral("kcm_access") : QStringLiteral("kcm_pulseaudio")}});
    }
    if (isDesktop(currentDesktop, {"MATE"}) && !accessibility)
        candidates.push_back({QStringLiteral("mate-volume-control"), {}});
    // The sound server's own mixer works on every desktop.
    if (!accessibility) candidates.push_back({QStringLiteral("pavucontrol"), {QStringLiteral("--tab=4")}});
    // For the microphone pavucontrol is always in the list, so KDE without systemsettings still
    // gets the mixer if it is installed. For accessibility the list is empty outside the GNOME
    // group and KDE, and the result is nothing.
    for (const Command& candidate : candidates)
        if (installed(candidate.program)) return candidate;
    return std::nullopt;
}

std::optional<Command> onThisDesktop(Pane pane) {
    return command(pane, QProcessEnvironment::systemEnvironment().value(QStringLiteral("XDG_CURRENT_DESKTOP")),
                   [](const QString& program) { return !QStandardPaths::findExecutable(program).isEmpty(); });
}

QString name(const Command& command) {
    // Both panes can share a program, so the accessibility page is told apart by its argument.
    const bool accessibility = command.arguments.contains(QStringLiteral("universal-access")) ||
                               command.arguments.contains(QStringLiteral("kcm_access"));
    if (accessibility) return QStringLiteral("Accessibility Settings");
    if (command.program == QLatin1String("gnome-control-center")) return QStringLiteral("Sound Settings");
    if (command.program == QLatin1String("systemsettings")) return QStringLiteral("Audio Settings");
    if (command.program == QLatin1String("mate-volume-control")) return QStringLiteral("Sound Preferences");
    if (command.program == QLatin1String("pavucontrol")) return QStringLiteral("PulseAudio Volume Control");
    return command.program;
}

QString title(Pane pane) {
    return pane == Pane::accessibility ? QStringLiteral("Accessibility Settings")
                                       : QStringLiteral("Microphone Settings");
}

QString explanation(Pane pane) {
    if (pane == Pane::accessibility)
        return QStringLiteral("When the desktop's accessibility service is off, Tavo asks once whether it may "
                              "switch it on, and remembers your answer. If you chose \"Not Now\", or dictated text "
                              "stays on the clipboard instead of being typed, turn on assistive technologies in "
                              "your desktop's accessibility settings, make sure the accessibility bus "
                              "(at-spi2-core) is installed and that you are logged in to an X11 session.");
    return QStringLiteral("Tavo records from the microphone chosen in its settings, or from the default input of "
                          "your sound server. Choose, unmute and test your microphone in your desktop's sound "
                          "settings, or with a mixer such as PulseAudio Volume Control (pavucontrol).");
}

void open(Pane pane) {
    const auto found = onThisDesktop(pane);
    // A program that was found can still fail to start; that case ends in the explanation too.
    if (found && QProcess::startDetached(found->program, found->arguments)) return;
    // show returns at once and the box has no parent, so WA_DeleteOnClose is what frees it.
    auto* box = new QMessageBox(QMessageBox::Information, title(pane), explanation(pane), QMessageBox::Ok);
    box->setAttribute(Qt::WA_DeleteOnClose);
    box->setObjectName(QStringLiteral("tavo.settingsPane.explanation"));
    box->show();
}

} // namespace tavo::DesktopSettingsPanes

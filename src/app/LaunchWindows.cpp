/*
 * Decides which windows a launch opens, from environment variables, arguments and the stored
 * version. The functions return their decisions and open nothing; just whatsNewVersionToShow
 * changes something, by recording the version it returns.
 */
#include "app/LaunchWindows.h"

#include "core/Settings.h"

namespace tavo::LaunchWindows {
namespace {

// Exact comparison: "true" or an unset variable counts as off.
bool isOn(const QProcessEnvironment& environment, const char* name) {
    return environment.value(QLatin1String(name)) == QLatin1String("1");
}

} // namespace

bool opensWorkbenchHome(const QProcessEnvironment& environment, const QStringList& arguments, bool selfInFront) {
    return isOn(environment, "TAVO_OPEN_WORKBENCH") || arguments.contains(QStringLiteral("--preview-workbench")) ||
           selfInFront;
}

std::vector<GuidedWorkbenchPage> sectionsAskedFor(const QProcessEnvironment& environment) {
    const std::pair<const char*, GuidedWorkbenchPage> variables[] = {
        {"TAVO_OPEN_VOICE_STUDIO", GuidedWorkbenchPage::voiceStudio},
        {"TAVO_OPEN_CHECKUP", GuidedWorkbenchPage::checkup},
        {"TAVO_OPEN_FOOTPRINTS", GuidedWorkbenchPage::footprints},
        {"TAVO_OPEN_MODELS", GuidedWorkbenchPage::models},
        {"TAVO_OPEN_MEETING", GuidedWorkbenchPage::meetings},
    };
    std::vector<GuidedWorkbenchPage> windows;
    for (const auto& [name, window] : variables)
        if (isOn(environment, name)) windows.push_back(window);
    return windows;
}

std::optional<QString> whatsNewVersionToShow(const QProcessEnvironment& environment, UserDefaults& defaults,
                                             const QString& applicationVersion) {
    // Suppressing wins over forcing and leaves the record alone, so the news can still appear at a
    // later launch.
    if (isOn(environment, "TAVO_SUPPRESS_WHATS_NEW")) return std::nullopt;
    const QString version = applicationVersion.isEmpty() ? QStringLiteral("New") : applicationVersion;
    // Tested for equality, not for newer: with "1.3" stored, running "1.2" shows its news and
    // stores "1.2", and the next launch of it shows nothing.
    if (!isOn(environment, "TAVO_FORCE_WHATS_NEW") && defaults.contains(SettingsKey::lastSeenWhatsNewVersion) &&
        defaults.string(SettingsKey::lastSeenWhatsNewVersion) == version)
        return std::nullopt;
    defaults.set(SettingsKey::lastSeenWhatsNewVersion, version);
    return version;
}

} // namespace tavo::LaunchWindows

#include "app/LaunchWindows.h"

#include "core/Settings.h"

namespace tavo::LaunchWindows {
namespace {

bool isOn(const QProcessEnvironment& environment, const char* name) {
    return environment.value(QLatin1String(name)) == QLatin1String("1");
}

} // namespace

bool opensWorkbenchHome(const QProcessEnvironment& environment, const QStringList& arguments, bool selfInFront) {
    return isOn(environment, "TAVO_OPEN_WORKBENCH") || arguments.contains(QStringLiteral("--preview-workbench")) ||
           selfInFront;
}

std::vector<WorkbenchDestination> sectionsAskedFor(const QProcessEnvironment& environment) {
    const std::pair<const char*, WorkbenchDestination> variables[] = {
        {"TAVO_OPEN_VOICE_STUDIO", WorkbenchDestination::voiceStudio},
        {"TAVO_OPEN_CHECKUP", WorkbenchDestination::checkup},
        {"TAVO_OPEN_FOOTPRINTS", WorkbenchDestination::footprints},
        {"TAVO_OPEN_MODELS", WorkbenchDestination::models},
        {"TAVO_OPEN_MEETING", WorkbenchDestination::meetings},
    };
    std::vector<WorkbenchDestination> windows;
    for (const auto& [name, window] : variables)
        if (isOn(environment, name)) windows.push_back(window);
    return windows;
}

std::optional<QString> whatsNewVersionToShow(const QProcessEnvironment& environment, UserDefaults& defaults,
                                             const QString& applicationVersion) {
    if (isOn(environment, "TAVO_SUPPRESS_WHATS_NEW")) return std::nullopt;
    const QString version = applicationVersion.isEmpty() ? QStringLiteral("New") : applicationVersion;
    if (!isOn(environment, "TAVO_FORCE_WHATS_NEW") && defaults.contains(SettingsKey::lastSeenWhatsNewVersion) &&
        defaults.string(SettingsKey::lastSeenWhatsNewVersion) == version)
        return std::nullopt;
    defaults.set(SettingsKey::lastSeenWhatsNewVersion, version);
    return version;
}

} // namespace tavo::LaunchWindows

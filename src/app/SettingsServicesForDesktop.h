#pragma once

#include "windows/SettingsServices.h"

namespace tavo {

// The Settings pages on this desktop: the session's autostart entry, the sound server's
// microphones and sounds, and the speech recogniser's own model folder.
SettingsServices settingsServicesForThisDesktop();

// The page a "--preview-settings" argument names: a decimal integer with an optional sign,
// digits only; nothing when it is missing, empty or not such a number.
std::optional<int> previewSettingsPage(const QStringList& arguments);

// "--preview-settings [PAGE]": the Settings window with its sample data, until the user quits.
int runPreviewSettings(const QStringList& arguments);

} // namespace tavo

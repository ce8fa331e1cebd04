/*
 * Reduces a snapshot of the target to everything() or nothing(): a secure field, an application on
 * the private list or an active private session is each enough for nothing(). The list is fetched
 * at each check, not kept here.
 */
#include "core/PrivateSessionPolicy.h"

#include "core/AppContextSnapshot.h"
#include "core/Settings.h"

namespace tavo {

bool PrivateSessionPolicy::isPrivateApplication(const std::optional<QString>& bundleIdentifier) {
    if (!bundleIdentifier) return false;
    const QStringList list = UserDefaults::standard().stringArray(SettingsKey::privateBundleIdentifiers);
    for (const QString& entry : list) {
        if (entry.compare(*bundleIdentifier, Qt::CaseInsensitive) == 0) return true;
    }
    return false;
}

PrivateSessionPolicy PrivateSessionPolicy::of(const AppContextSnapshot& snapshot) {
    // Tested first, so a secure field needs no settings lookup.
    if (snapshot.isSecureField) return nothing();
    if (isPrivateApplication(snapshot.bundleIdentifier)) return nothing();
    if (snapshot.privateSessionActive) return nothing();
    return everything();
}

} // namespace tavo

/*
 * Keeps the list of private applications in memory and writes it back whole after a change. add()
 * and remove() edit the list, then save() stores it before posting the notification, so an
 * observer finds memory and settings already updated.
 */
#include "core/PrivateZoneStore.h"

#include "core/NotificationCenter.h"
#include "core/Settings.h"

#include <QCollator>

#include <algorithm>

namespace tavo {

PrivateZoneStore& PrivateZoneStore::shared() {
    static PrivateZoneStore store;
    return store;
}

// The parameter hides the method of the same name, hence `this->defaults()`.
PrivateZoneStore::PrivateZoneStore(UserDefaults* defaults) : defaults_(defaults) {
    // Taken as stored: a list edited by hand is not cleaned up behind the user's back.
    bundleIdentifiers_ = this->defaults().stringArray(SettingsKey::privateBundleIdentifiers);
}

// A store given to the constructor is not owned and must outlive this object.
UserDefaults& PrivateZoneStore::defaults() const { return defaults_ ? *defaults_ : UserDefaults::standard(); }

bool PrivateZoneStore::contains(const std::optional<QString>& bundleIdentifier) const {
    if (!bundleIdentifier) return false;
    return std::any_of(bundleIdentifiers_.begin(), bundleIdentifiers_.end(), [&](const QString& entry) {
        return entry.compare(*bundleIdentifier, Qt::CaseInsensitive) == 0;
    });
}

void PrivateZoneStore::add(const QString& bundleIdentifier) {
    const QString trimmed = bundleIdentifier.trimmed();
    // Compared after trimming: " org.example.App " changes nothing when "org.example.app" is
    // listed, and nothing is saved or announced.
    if (trimmed.isEmpty() || contains(trimmed)) return;
    bundleIdentifiers_.append(trimmed);
    // The whole list is sorted, so entries edited by hand out of order fall into place at the
    // first addition.
    QCollator collator;
    collator.setCaseSensitivity(Qt::CaseInsensitive);
    std::stable_sort(bundleIdentifiers_.begin(), bundleIdentifiers_.end(),
                     [&](const QString& a, const QString& b) { return collator.compare(a, b) < 0; });
    save();
}

void PrivateZoneStore::remove(const QString& bundleIdentifier) {
    // Takes out every case variant, as a list edited by hand may hold several. The argument is
    // compared as given, without trimming.
    bundleIdentifiers_.removeIf(
        [&](const QString& entry) { return entry.compare(bundleIdentifier, Qt::CaseInsensitive) == 0; });
    save();
}

void PrivateZoneStore::save() {
    // The settings file cannot tell an empty list from one empty string: no list is no key.
    if (bundleIdentifiers_.isEmpty()) {
        defaults().remove(SettingsKey::privateBundleIdentifiers);
    } else {
        defaults().set(SettingsKey::privateBundleIdentifiers, bundleIdentifiers_);
    }
    NotificationCenter::shared().post(Notification::privateZonesDidChange);
}

} // namespace tavo

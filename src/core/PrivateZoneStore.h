#pragma once

#include <QString>
#include <QStringList>

#include <optional>

namespace tavo {

class UserDefaults;

// The applications the user marked private: dictating into one of them is always private.
// Kept in the user defaults under "privateBundleIdentifiers", trimmed, without entries that
// differ only in case, sorted. Read once; every change is written back and announced with
// "TavoPrivateZonesDidChange". Main thread only.
class PrivateZoneStore {
public:
    // The process-wide store on the standard user defaults, loaded on first use.
    static PrivateZoneStore& shared();
    // A store on other user defaults (null: the standard ones, looked up at each write).
    explicit PrivateZoneStore(UserDefaults* defaults = nullptr);

    const QStringList& bundleIdentifiers() const { return bundleIdentifiers_; }
    // False for an absent identifier; otherwise whether an entry equals it ignoring case.
    bool contains(const std::optional<QString>& bundleIdentifier) const;
    // Adds one application; blank text and one already listed (in any case) change nothing.
    void add(const QString& bundleIdentifier);
    // Removes every entry equal to it ignoring case; saves and announces even when none was.
    void remove(const QString& bundleIdentifier);

private:
    UserDefaults& defaults() const;
    void save();

    UserDefaults* defaults_;
    QStringList bundleIdentifiers_;
};

} // namespace tavo

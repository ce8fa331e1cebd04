#pragma once

#include <QString>

#include <optional>

namespace tavo {

// The release and build of the running program, as the build stamped them. A missing value is
// empty; pages show "—" for it (displayVersion/displayBuild).
struct BundleInformation {
    QString version;
    QString build;

    QString displayVersion() const;
    QString displayBuild() const;

    static BundleInformation current();
    // Replaces what current() answers (previews and checks); nullopt restores the build's values.
    static void setOverride(std::optional<BundleInformation> information);
};

} // namespace tavo

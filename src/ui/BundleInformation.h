#pragma once

#include <QString>

#include <optional>

namespace tavo {

// The release and build of the running program, as the build stamped them. A missing value is
// empty; pages show "—" for a missing version (displayVersion/displayBuild) and leave the word
// "Build" out when there is no build number.
struct BundleInformation {
    QString version;
    QString build;

    QString displayVersion() const;
    QString displayBuild() const;
    bool hasBuild() const { return !build.trimmed().isEmpty(); }

    static BundleInformation current();
    // Replaces what current() answers (previews and checks); nullopt restores the build's values.
    static void setOverride(std::optional<BundleInformation> information);
};

} // namespace tavo

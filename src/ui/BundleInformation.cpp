/*
 * Answers the program's version and build from values compiled in, unless an override is set.
 */
#include "ui/BundleInformation.h"

namespace tavo {
namespace {

// An empty optional means that no override is set.
std::optional<BundleInformation>& overridden() {
    static std::optional<BundleInformation> information;
    return information;
}

// Text of blanks alone counts as missing; " 1.2 " is shown as "1.2".
QString orDash(const QString& value) {
    const QString trimmed = value.trimmed();
    return trimmed.isEmpty() ? QStringLiteral("—") : trimmed;
}

} // namespace

QString BundleInformation::displayVersion() const { return orDash(version); }
QString BundleInformation::displayBuild() const { return orDash(build); }

BundleInformation BundleInformation::current() {
    if (overridden()) return *overridden();
    return {QStringLiteral(TAVO_BUNDLE_VERSION), QStringLiteral(TAVO_BUNDLE_BUILD)};
}

void BundleInformation::setOverride(std::optional<BundleInformation> information) {
    overridden() = std::move(information);
}

} // namespace tavo

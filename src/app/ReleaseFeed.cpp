/*
 * Turns the bytes of a release feed into an UpdateCheckResult, without any network access of its
 * own. evaluate parses the JSON, puts the two fields through parseVersion and isAcceptableAddress,
 * and compares versions only once both have passed. Each rejection along the way gives the same
 * user-facing message.
 */
#include "app/ReleaseFeed.h"

#include <QHostAddress>
#include <QJsonDocument>
#include <QJsonObject>

namespace tavo::ReleaseFeed {
namespace {

const QString malformed = QStringLiteral("The release feed could not be read.");

} // namespace

QVersionNumber parseVersion(const QString& text) {
    qsizetype suffix = 0;
    const QString trimmed = text.trimmed();
    QVersionNumber version = QVersionNumber::fromString(trimmed, &suffix);
    // fromString stops at the first character it cannot use and reports its index. "1.2.3-beta"
    // stops at 5 of 10 characters, so it is refused instead of passing as 1.2.3.
    if (version.isNull() || suffix != trimmed.size()) return {};
    return version;
}

bool isAcceptableAddress(const QUrl& url) {
    if (!url.isValid() || url.host().isEmpty()) return false;
    const QString scheme = url.scheme().toLower();
    if (scheme == QLatin1String("https")) return true;
    if (scheme != QLatin1String("http")) return false;
    if (url.host() == QLatin1String("localhost")) return true;
    const QHostAddress address(url.host());
    return !address.isNull() && address.isLoopback();
}

UpdateCheckResult evaluate(const QByteArray& body, const QString& runningVersion) {
    QJsonParseError error{};
    const QJsonDocument document = QJsonDocument::fromJson(body, &error);
    if (error.error != QJsonParseError::NoError || !document.isObject()) return UpdateCheckResult::failure(malformed);
    const QJsonObject feed = document.object();
    const QJsonValue versionValue = feed.value(QStringLiteral("version"));
    const QJsonValue pageValue = feed.value(QStringLiteral("downloadURL"));
    // A missing key yields an undefined value, which is not a string either, so this also covers
    // absent fields.
    if (!versionValue.isString() || !pageValue.isString()) return UpdateCheckResult::failure(malformed);

    const QString versionText = versionValue.toString().trimmed();
    const QVersionNumber offered = parseVersion(versionText);
    const QUrl page(pageValue.toString(), QUrl::StrictMode);
    // The page is handed to the desktop to open: nothing but a web address may come through.
    if (offered.isNull() || !isAcceptableAddress(page)) return UpdateCheckResult::failure(malformed);

    const ReleaseInfo release{versionText, page};
    // Segments compare as numbers, so 0.10.0 is newer than 0.9.0. An equal or older offer counts
    // as up to date.
    const QVersionNumber running = parseVersion(runningVersion);
    // A build without a proper version of its own is older than any release.
    if (running.isNull() || QVersionNumber::compare(offered, running) > 0)
        return {UpdateCheckResult::Kind::updateAvailable, release, {}};
    return {UpdateCheckResult::Kind::upToDate, release, {}};
}

} // namespace tavo::ReleaseFeed

#pragma once

#include <QByteArray>
#include <QString>
#include <QUrl>
#include <QVersionNumber>

namespace tavo {

// The newest release, as the release feed announces it.
struct ReleaseInfo {
    QString version; // e.g. "0.2.0"
    QUrl downloadPage;

    friend bool operator==(const ReleaseInfo&, const ReleaseInfo&) = default;
};

// What one look at the release feed found.
struct UpdateCheckResult {
    // noFeed: this build names no release feed, so its updates come only with the package
    // manager. That is how it was built, not a failure.
    enum class Kind { updateAvailable, upToDate, failed, noFeed };
    Kind kind = Kind::failed;
    ReleaseInfo release; // the feed's release, when one was read
    QString message;     // why it failed, in words for the user

    static UpdateCheckResult failure(QString message) { return {Kind::failed, {}, std::move(message)}; }
};

// The release feed: a small JSON document served over HTTPS,
//   {"version": "0.2.0", "downloadURL": "https://example.org/tavo/download"}
// Linux installs come from packages, so the feed only points at the page that offers them.
namespace ReleaseFeed {

// Compares the feed's release with the running version. A feed that is not such a document,
// whose version is not a dotted number or whose page is not a web address is a failure.
UpdateCheckResult evaluate(const QByteArray& body, const QString& runningVersion);

// "1.2.3" and the like; null for anything else (suffixes included).
QVersionNumber parseVersion(const QString& text);

// Only HTTPS leaves this computer; plain HTTP is accepted on the loopback interface alone.
bool isAcceptableAddress(const QUrl& url);

} // namespace ReleaseFeed
} // namespace tavo

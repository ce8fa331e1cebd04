#pragma once

#include "app/ReleaseFeed.h"

#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QObject>
#include <QPointer>
#include <QUrl>

#include <chrono>
#include <functional>

namespace tavo {

// Fetches the release feed and compares it with the running version. One look at a time; a
// new request while one runs waits for the same answer. Main thread only.
class UpdateChecker : public QObject {
public:
    UpdateChecker(QUrl feed, QString runningVersion, QObject* parent = nullptr);

    // `done` runs on the main thread with what the feed said, or why it could not be read.
    void check(std::function<void(const UpdateCheckResult&)> done);
    bool isChecking() const { return reply_ != nullptr || failing_; }

    static constexpr std::chrono::seconds timeout{30};
    // A feed is a few hundred bytes; anything far larger is not one.
    static constexpr qint64 maximumFeedSize = 64 * 1024;

private:
    void finished();
    void finish(const UpdateCheckResult& result);

    QUrl feed_;
    QString runningVersion_;
    QNetworkAccessManager network_;
    QPointer<QNetworkReply> reply_;
    bool oversized_ = false;
    bool failing_ = false;
    std::vector<std::function<void(const UpdateCheckResult&)>> waiting_;
};

} // namespace tavo

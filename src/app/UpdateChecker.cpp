/*
 * Runs one feed request at a time and gives its answer to everyone waiting. check() queues the
 * callback first, then joins a look under way or starts one; an answer known without the network
 * is posted to the event loop, while a real request ends in finished(). Both ways meet in
 * finish(), which empties the queue. reply_ and failing_ mark a look in progress and must be
 * cleared before finish() runs, or a callback that calls check() again would wait for a look that
 * is over.
 */
#include "app/UpdateChecker.h"

#include "core/Installation.h"

#include <QNetworkReply>
#include <QNetworkRequest>

namespace tavo {
namespace {

const QString malformed = QStringLiteral("The release feed could not be read.");
const QString unreachable =
    QStringLiteral("Tavo could not reach the release feed. Check your connection and try again.");

} // namespace

UpdateChecker::UpdateChecker(QUrl feed, QString runningVersion, QObject* parent)
    : QObject(parent), feed_(std::move(feed)), runningVersion_(std::move(runningVersion)) {}

void UpdateChecker::check(std::function<void(const UpdateCheckResult&)> done) {
    waiting_.push_back(std::move(done));
    if (reply_) return;
    if (failing_) return;
    // The answer always comes later, as it does from the network.
    const auto answerLater = [this](const UpdateCheckResult& result) {
        // Set before the call is queued, so another check() made before the event loop turns
        // shares this answer.
        failing_ = true;
        QMetaObject::invokeMethod(
            this,
            [this, result] {
                failing_ = false;
                finish(result);
            },
            Qt::QueuedConnection);
    };
    const auto failLater = [answerLater](const QString& message) { answerLater(UpdateCheckResult::failure(message)); };
    if (feed_.isEmpty()) {
        answerLater({UpdateCheckResult::Kind::noFeed,
                     {},
                     QStringLiteral("This build of Tavo has no release feed. ") +
                         Installations::updatesLine(Installations::current())});
        return;
    }
    if (!ReleaseFeed::isAcceptableAddress(feed_)) {
        failLater(QStringLiteral("The release feed address is not a secure web address."));
        return;
    }
    oversized_ = false;
    QNetworkRequest request(feed_);
    // Redirects may not leave HTTPS.
    request.setAttribute(QNetworkRequest::RedirectPolicyAttribute, QNetworkRequest::NoLessSafeRedirectPolicy);
    request.setTransferTimeout(static_cast<int>(std::chrono::milliseconds(timeout).count()));
    request.setHeader(QNetworkRequest::UserAgentHeader, QStringLiteral("Tavo/%1").arg(runningVersion_));
    reply_ = network_.get(request);
    connect(reply_, &QNetworkReply::downloadProgress, this, [this](qint64 received, qint64) {
        if (reply_ && received > maximumFeedSize) {
            // abort() makes the reply emit finished(), so the flag has to be set first for
            // finished() to report an unreadable feed and not a lost connection.
            oversized_ = true;
            reply_->abort();
        }
    });
    connect(reply_, &QNetworkReply::finished, this, &UpdateChecker::finished);
}

void UpdateChecker::finished() {
    QNetworkReply* reply = reply_;
    reply_ = nullptr;
    if (!reply) return;
    // Deferred because this slot runs inside the reply's own signal, and the reply is still read
    // below.
    reply->deleteLater();
    const int status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
    if (oversized_) {
        finish(UpdateCheckResult::failure(malformed));
        return;
    }
    if (reply->error() != QNetworkReply::NoError || status != 200) {
        finish(UpdateCheckResult::failure(unreachable));
        return;
    }
    // Asking for one byte past the limit is enough to tell: 65536 bytes pass, 65537 do not.
    const QByteArray body = reply->read(maximumFeedSize + 1);
    if (body.size() > maximumFeedSize) {
        finish(UpdateCheckResult::failure(malformed));
        return;
    }
    finish(ReleaseFeed::evaluate(body, runningVersion_));
}

void UpdateChecker::finish(const UpdateCheckResult& result) {
    // The list is moved out first, so a callback that calls check() adds to a new list, not to the
    // one being walked.
    auto waiting = std::exchange(waiting_, {});
    for (auto& done : waiting)
        if (done) done(result);
}

} // namespace tavo

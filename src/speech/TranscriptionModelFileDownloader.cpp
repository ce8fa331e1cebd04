#include "speech/TranscriptionModelFileDownloader.h"

#include "core/MainThread.h"
#include "core/WriteFailure.h"

#include <QDir>
#include <QFileInfo>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QPointer>
#include <QRegularExpression>
#include <QUuid>

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

namespace tavo {

TavoError transferFailure(const QNetworkReply& reply) {
    // Qt's wording ("Connection refused", "Host huggingface.co not found") names the socket, not
    // what the user can do about it.
    switch (reply.error()) {
    case QNetworkReply::ConnectionRefusedError:
    case QNetworkReply::HostNotFoundError:
    case QNetworkReply::TemporaryNetworkFailureError:
    case QNetworkReply::NetworkSessionFailedError:
    case QNetworkReply::ProxyConnectionRefusedError:
    case QNetworkReply::ProxyNotFoundError:
    case QNetworkReply::UnknownNetworkError:
        return TavoError(QStringLiteral("The model hub could not be reached. Check the internet connection."));
    default: return TavoError(reply.errorString());
    }
}
namespace {

TavoError fileSystemError(const QString& reason) {
    return TavoError(QStringLiteral("Could not save the downloaded model: %1.").arg(reason));
}

TavoError oversizedError(std::int64_t maximumBytes) {
    return TavoError(QStringLiteral("The server sent more than the model's published size of %1 bytes, so Tavo "
                                    "stopped the download.")
                         .arg(maximumBytes));
}

} // namespace

TranscriptionModelFileDownloader::TranscriptionModelFileDownloader(QObject* parent) : QObject(parent) {
    resourceTimer_.setSingleShot(true);
    connect(&resourceTimer_, &QTimer::timeout, this, [this] {
        timedOut_ = true;
        if (reply_) reply_->abort();
    });
}

TranscriptionModelFileDownloader::~TranscriptionModelFileDownloader() {
    if (reply_) {
        reply_->disconnect(this);
        reply_->abort();
        dropReply();
    }
    removeStagingDownload();
}

void TranscriptionModelFileDownloader::download(const QUrl& from, const QString& to, ProgressHandler progress,
                                                Completion completion, std::optional<std::int64_t> maximumBytes) {
    destination_ = to;
    stagingDestination_ = QFileInfo(to).absolutePath() + QStringLiteral("/.") +
                          QUuid::createUuid().toString(QUuid::WithoutBraces).toUpper() + QStringLiteral(".download");
    progress_ = std::move(progress);
    completion_ = std::move(completion);
    maximumBytes_ = maximumBytes;
    received_ = 0;
    stopReason_.reset();
    cancelled_ = false;
    timedOut_ = false;

    staging_.setFileName(stagingDestination_);
    if (!staging_.open(QIODevice::WriteOnly | QIODevice::Truncate)) {
        const QString reason = staging_.errorString();
        removeStagingDownload();
        complete(fileSystemError(reason));
        return;
    }
    // The lock marks the file as in use for as long as this transfer (or its process) lives.
    ::flock(staging_.handle(), LOCK_EX | LOCK_NB);

    QNetworkRequest request(from);
    request.setTransferTimeout(static_cast<int>(std::chrono::milliseconds(requestTimeout).count()));
    request.setAttribute(QNetworkRequest::RedirectPolicyAttribute, QNetworkRequest::NoLessSafeRedirectPolicy);
    reply_ = network_.get(request);
    connect(reply_, &QNetworkReply::metaDataChanged, this, &TranscriptionModelFileDownloader::checkAnnouncedLength);
    connect(reply_, &QNetworkReply::readyRead, this, &TranscriptionModelFileDownloader::receive);
    connect(reply_, &QNetworkReply::downloadProgress, this, [this](qint64 received, qint64 total) {
        // Without an announced length the total stays unknown, also in the last report.
        const bool announced = reply_ && reply_->header(QNetworkRequest::ContentLengthHeader).isValid();
        if (progress_) progress_(received, announced ? total : -1);
    });
    connect(reply_, &QNetworkReply::finished, this, &TranscriptionModelFileDownloader::finish);
    resourceTimer_.start(resourceTimeout);
}

void TranscriptionModelFileDownloader::cancel() {
    if (!reply_) return;
    cancelled_ = true;
    reply_->abort();
}

void TranscriptionModelFileDownloader::removeStagingDownload() {
    if (staging_.isOpen()) staging_.close();
    if (!stagingDestination_.isEmpty()) QFile::remove(stagingDestination_);
}

void TranscriptionModelFileDownloader::removeAbandonedStagingFiles(const QString& folder) {
    static const QRegularExpression stagingName(
        QStringLiteral(R"(^\.[0-9A-F]{8}-[0-9A-F]{4}-[0-9A-F]{4}-[0-9A-F]{4}-[0-9A-F]{12}\.download$)"),
        QRegularExpression::CaseInsensitiveOption);
    const QDir dir(folder);
    for (const QString& name : dir.entryList(QDir::Files | QDir::Hidden | QDir::System)) {
        if (!stagingName.match(name).hasMatch()) continue;
        const QByteArray path = QFile::encodeName(dir.filePath(name));
        const int fd = ::open(path.constData(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW);
        if (fd < 0) continue;
        if (::flock(fd, LOCK_EX | LOCK_NB) == 0) ::unlink(path.constData());
        ::close(fd);
    }
}

void TranscriptionModelFileDownloader::receive() {
    if (!reply_ || stopReason_) return;
    const QByteArray chunk = reply_->readAll();
    received_ += chunk.size();
    if (maximumBytes_ && received_ > *maximumBytes_) {
        stop(oversizedError(*maximumBytes_));
        return;
    }
    if (staging_.write(chunk) != chunk.size()) stop(fileSystemError(writeFailureReason(staging_)));
}

void TranscriptionModelFileDownloader::checkAnnouncedLength() {
    if (!reply_ || stopReason_ || !maximumBytes_) return;
    const QVariant length = reply_->header(QNetworkRequest::ContentLengthHeader);
    if (length.isValid() && length.toLongLong() > *maximumBytes_) stop(oversizedError(*maximumBytes_));
}

void TranscriptionModelFileDownloader::stop(TavoError reason) {
    stopReason_ = std::move(reason);
    reply_->abort();
}

void TranscriptionModelFileDownloader::finish() {
    if (!reply_) return;
    resourceTimer_.stop();
    if (reply_->isOpen()) receive(); // whatever arrived with the last signal
    std::optional<TavoError> error = outcome();
    dropReply();
    if (!error) error = moveIntoPlace();
    if (error) removeStagingDownload();
    complete(std::move(error));
}

std::optional<TavoError> TranscriptionModelFileDownloader::outcome() {
    if (stopReason_) return stopReason_;
    const QVariant status = reply_->attribute(QNetworkRequest::HttpStatusCodeAttribute);
    const QNetworkReply::NetworkError error = reply_->error();
    // Qt ends a transfer that stalls past its timeout as if it had been cancelled.
    if ((error == QNetworkReply::OperationCanceledError && !cancelled_) || error == QNetworkReply::TimeoutError) {
        timedOut_ = true;
    }
    if (timedOut_) return TavoError(QStringLiteral("The request timed out."));
    if (cancelled_) return TavoError(reply_->errorString());
    // An answer outside 2xx is the server's refusal, whatever the transfer did afterwards.
    if (status.isValid() && (status.toInt() < 200 || status.toInt() > 299)) {
        return TavoError(QStringLiteral("Model download failed with HTTP %1.").arg(status.toInt()));
    }
    if (error != QNetworkReply::NoError) return transferFailure(*reply_);
    if (!status.isValid()) return TavoError(QStringLiteral("Model download failed."));
    return std::nullopt;
}

std::optional<TavoError> TranscriptionModelFileDownloader::moveIntoPlace() {
    if (destination_.isEmpty() || stagingDestination_.isEmpty()) {
        return TavoError(QStringLiteral("The model download lost its destination."));
    }
    const bool flushed = staging_.flush();
    staging_.close();
    if (!flushed || staging_.error() != QFileDevice::NoError) return fileSystemError(writeFailureReason(staging_));
    if (!QFileInfo::exists(stagingDestination_))
        return TavoError(QStringLiteral("The model download lost its destination."));
    // A file that appeared meanwhile is kept; the caller verifies whatever ends up in place.
    if (QFileInfo::exists(destination_)) {
        removeStagingDownload();
        return std::nullopt;
    }
    QFile staged(stagingDestination_);
    if (!staged.rename(destination_)) return fileSystemError(staged.errorString());
    return std::nullopt;
}

void TranscriptionModelFileDownloader::complete(std::optional<TavoError> error) {
    Completion completion = std::move(completion_);
    completion_ = nullptr;
    if (!completion) return;
    // Delivered from the event loop, never from inside a network signal, so the caller may
    // destroy this downloader in its completion.
    postToMain([self = QPointer(this), completion = std::move(completion), error = std::move(error)] {
        if (self) completion(error);
    });
}

void TranscriptionModelFileDownloader::dropReply() {
    QNetworkReply* reply = reply_;
    reply_ = nullptr;
    if (reply) reply->deleteLater();
}

} // namespace tavo

#include "voice/VoiceModelFileDownloader.h"

#include "core/MainThread.h"
#include "core/WriteFailure.h"
#include "speech/TranscriptionModelFileDownloader.h"

#include <QFileInfo>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QPointer>
#include <QRegularExpression>

namespace tavo {
namespace {

TavoError httpFailure(int status) {
    return TavoError(QStringLiteral("Voice-model download failed with HTTP %1.").arg(status));
}

TavoError incomplete() {
    return TavoError(QStringLiteral("The local voice model download was incomplete. Please try again."));
}

TavoError notTheFile() {
    return TavoError(QStringLiteral("The server did not send the voice-model file. Please try again later."));
}

TavoError fileSystemError(const QString& reason) {
    return TavoError(QStringLiteral("Tavo could not save the voice-model download: %1.").arg(reason));
}

// The first byte position of a "Content-Range: bytes START-END/TOTAL" answer.
std::optional<std::int64_t> rangeStart(const QByteArray& header) {
    static const QRegularExpression form(QStringLiteral(R"(^\s*bytes\s+(\d+)-(\d+)/(\d+|\*)\s*$)"));
    const QRegularExpressionMatch match = form.match(QString::fromLatin1(header));
    if (!match.hasMatch()) return std::nullopt;
    bool ok = false;
    const qlonglong start = match.captured(1).toLongLong(&ok);
    return ok ? std::optional<std::int64_t>(start) : std::nullopt;
}

} // namespace

QString VoiceModelFileDownloader::stagingPathFor(const QString& destination) {
    return destination + QStringLiteral(".part");
}

const QString& VoiceModelFileDownloader::cancellationMessage() {
    static const QString message = QStringLiteral("The voice-model download was cancelled.");
    return message;
}

VoiceModelFileDownloader::VoiceModelFileDownloader(QObject* parent) : QObject(parent) {}

VoiceModelFileDownloader::~VoiceModelFileDownloader() {
    if (reply_) {
        reply_->disconnect(this);
        reply_->abort();
        dropReply();
    }
    if (staging_.isOpen()) staging_.close();
}

void VoiceModelFileDownloader::download(const QUrl& from, const QString& destination, std::int64_t expectedSize,
                                        ProgressHandler progress, Completion completion) {
    progress_ = std::move(progress);
    completion_ = std::move(completion);
    expectedSize_ = expectedSize;
    error_.reset();
    answerAccepted_ = false;
    cancelled_ = false;

    staging_.setFileName(stagingPathFor(destination));
    if (!staging_.open(QIODevice::ReadWrite)) {
        complete(fileSystemError(staging_.errorString()));
        return;
    }
    offset_ = staging_.size();
    // A staged part as long as the whole file (or longer) cannot be continued: it failed its
    // check earlier or belongs to another version, so the file starts over.
    if (offset_ >= expectedSize_) {
        staging_.resize(0);
        offset_ = 0;
    }
    staging_.seek(offset_);

    QNetworkRequest request(from);
    request.setTransferTimeout(static_cast<int>(std::chrono::milliseconds(idleTimeout).count()));
    request.setAttribute(QNetworkRequest::RedirectPolicyAttribute, QNetworkRequest::NoLessSafeRedirectPolicy);
    if (offset_ > 0) request.setRawHeader("Range", "bytes=" + QByteArray::number(offset_) + '-');
    reply_ = network_.get(request);
    connect(reply_, &QNetworkReply::readyRead, this, &VoiceModelFileDownloader::receive);
    connect(reply_, &QNetworkReply::downloadProgress, this, [this](qint64 received, qint64 total) {
        if (!reply_ || !answerAccepted_ || error_) return;
        const bool announced = reply_->header(QNetworkRequest::ContentLengthHeader).isValid();
        if (progress_) progress_(offset_ + received, announced ? offset_ + total : -1);
    });
    connect(reply_, &QNetworkReply::finished, this, &VoiceModelFileDownloader::finish);
}

void VoiceModelFileDownloader::cancel() {
    if (!reply_) return;
    cancelled_ = true;
    reply_->abort();
}

// Decides once, at the first body bytes or the end, whether the answer may go into staging.
bool VoiceModelFileDownloader::acceptAnswer() {
    if (answerAccepted_) return true;
    if (error_) return false;
    const QVariant statusValue = reply_->attribute(QNetworkRequest::HttpStatusCodeAttribute);
    if (!statusValue.isValid()) return false;
    const int status = statusValue.toInt();
    if (status >= 200 && status <= 299) {
        // A login or error page sent as a success: staging it would spoil the part kept so
        // far and every retry that continues it.
        if (std::optional<TavoError> refused = refusal(status)) {
            fail(std::move(*refused), false);
            return false;
        }
    }
    if (status == 206) {
        const std::optional<std::int64_t> start = rangeStart(reply_->rawHeader("Content-Range"));
        if (!start || *start != offset_) {
            fail(incomplete(), true); // a range other than the one asked for cannot be appended
            return false;
        }
    } else if (status >= 200 && status <= 299) {
        // The server sent the whole file: what was staged before is replaced.
        staging_.resize(0);
        staging_.seek(0);
        offset_ = 0;
    } else {
        // 416: the staged part does not fit the published file; it cannot be continued. The
        // answer ends by itself; its body is read and dropped.
        fail(httpFailure(status), status == 416, false);
        return false;
    }
    answerAccepted_ = true;
    answerStart_ = offset_;
    return true;
}

std::optional<TavoError> VoiceModelFileDownloader::refusal(int status) const {
    const QByteArray type = reply_->header(QNetworkRequest::ContentTypeHeader).toByteArray().trimmed().toLower();
    if (type.startsWith("text/html") || type.startsWith("application/xhtml")) return notTheFile();
    // A compressed answer announces the length of what travels, not of the file.
    const QByteArray encoding = reply_->rawHeader("Content-Encoding").trimmed().toLower();
    const QVariant length = reply_->header(QNetworkRequest::ContentLengthHeader);
    if (!length.isValid() || !(encoding.isEmpty() || encoding == "identity")) return std::nullopt;
    const std::int64_t needed = status == 206 ? expectedSize_ - offset_ : expectedSize_;
    if (length.toLongLong() != needed) return incomplete();
    return std::nullopt;
}

void VoiceModelFileDownloader::receive() {
    if (!reply_) return;
    if (!acceptAnswer()) {
        if (reply_) reply_->readAll(); // a refused answer may have ended the transfer already
        return;
    }
    const QByteArray chunk = reply_->readAll();
    if (staging_.pos() + chunk.size() > expectedSize_) {
        fail(incomplete(), true); // more than the file can hold: this is not the published file
        return;
    }
    if (staging_.write(chunk) != chunk.size()) fail(fileSystemError(writeFailureReason(staging_)), false);
}

void VoiceModelFileDownloader::fail(TavoError error, bool discardStaging, bool stopTransfer) {
    if (error_) return;
    error_ = std::move(error);
    if (discardStaging) {
        staging_.resize(0);
        offset_ = 0;
    }
    if (stopTransfer && reply_ && reply_->isRunning()) reply_->abort();
}

void VoiceModelFileDownloader::finish() {
    if (!reply_) return;
    if (reply_->isOpen() && !error_ && !cancelled_) receive(); // whatever came with the last signal
    std::optional<TavoError> error = outcome();
    dropReply();
    const bool flushed = staging_.flush();
    const QString reason = flushed ? QString() : writeFailureReason(staging_);
    const std::int64_t staged = staging_.size();
    staging_.close();
    if (!error && !flushed) error = fileSystemError(reason);
    if (!error && staged != expectedSize_) {
        error = incomplete();
        // The server ended its answer as complete (a cut-off transfer is an error above and
        // keeps its part for resuming), yet it does not fill the file: it is no part of it.
        if (answerAccepted_ && !QFile(staging_.fileName()).resize(answerStart_)) {
            QFile::remove(staging_.fileName());
        }
    }
    if (QFileInfo(staging_.fileName()).size() == 0) QFile::remove(staging_.fileName());
    complete(std::move(error));
}

std::optional<TavoError> VoiceModelFileDownloader::outcome() {
    if (error_) return error_;
    if (cancelled_) return TavoError(cancellationMessage());
    const QNetworkReply::NetworkError error = reply_->error();
    // Qt ends a transfer that stays idle past its timeout as if it had been cancelled.
    if (error == QNetworkReply::OperationCanceledError || error == QNetworkReply::TimeoutError)
        return TavoError(QStringLiteral("The request timed out."));
    const bool answered = reply_->attribute(QNetworkRequest::HttpStatusCodeAttribute).isValid();
    if (answered && !acceptAnswer() && error_) return error_;
    if (error != QNetworkReply::NoError) return transferFailure(*reply_);
    if (!answered || !answerAccepted_) return TavoError(QStringLiteral("Voice-model download failed."));
    return std::nullopt;
}

void VoiceModelFileDownloader::complete(std::optional<TavoError> error) {
    Completion completion = std::move(completion_);
    completion_ = nullptr;
    if (!completion) return;
    // From the event loop, never from inside a network signal, so the caller may destroy
    // this downloader in its completion.
    postToMain([self = QPointer(this), completion = std::move(completion), error = std::move(error)] {
        if (self) completion(error);
    });
}

void VoiceModelFileDownloader::dropReply() {
    QNetworkReply* reply = reply_;
    reply_ = nullptr;
    if (reply) reply->deleteLater();
}

} // namespace tavo

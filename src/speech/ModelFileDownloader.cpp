#include "speech/ModelFileDownloader.h"

#include "core/MainThread.h"
#include "core/PlainFile.h"
#include "core/WriteFailure.h"

#include <QDir>
#include <QFileInfo>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QPointer>
#include <QRegularExpression>

#include <openssl/evp.h>

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>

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
        return TavoError(QStringLiteral("The model hub could not be reached. Check the internet connection."),
                         TavoError::Kind::unavailable);
    case QNetworkReply::RemoteHostClosedError:
    case QNetworkReply::ProxyConnectionClosedError:
        return TavoError(QStringLiteral("The model hub closed the connection before the file was complete. Try again "
                                        "to continue the download."),
                         TavoError::Kind::unavailable);
    case QNetworkReply::SslHandshakeFailedError:
    case QNetworkReply::InsecureRedirectError:
        return TavoError(QStringLiteral("Tavo could not make a secure connection to the model hub, so it downloaded "
                                        "nothing. Check the system's date and any proxy, then try again."),
                         TavoError::Kind::unavailable);
    default:
        return TavoError(QStringLiteral("The download from the model hub failed (%1). Try again to continue it.")
                             .arg(reply.errorString()),
                         TavoError::Kind::unavailable);
    }
}

struct ModelFileDownloader::Digest {
    struct Freer {
        void operator()(EVP_MD_CTX* context) const { EVP_MD_CTX_free(context); }
    };
    std::unique_ptr<EVP_MD_CTX, Freer> context{EVP_MD_CTX_new()};
    bool ok = context && EVP_DigestInit_ex(context.get(), EVP_sha256(), nullptr) == 1;

    void add(const char* data, std::size_t size) {
        if (ok && size > 0) ok = EVP_DigestUpdate(context.get(), data, size) == 1;
    }
    QString hex() {
        unsigned char digest[EVP_MAX_MD_SIZE];
        unsigned int length = 0;
        if (!ok || EVP_DigestFinal_ex(context.get(), digest, &length) != 1) return {};
        ok = false; // finished: a context gives its digest once
        return QString::fromLatin1(
            QByteArray(reinterpret_cast<const char*>(digest), static_cast<qsizetype>(length)).toHex());
    }
};

namespace {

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

ModelFileDownloader::ModelFileDownloader(ModelTransferWording wording, QObject* parent)
    : QObject(parent), wording_(std::move(wording)) {
    resourceTimer_.setSingleShot(true);
    connect(&resourceTimer_, &QTimer::timeout, this, [this] {
        timedOut_ = true;
        if (reply_) reply_->abort();
    });
}

ModelFileDownloader::~ModelFileDownloader() {
    *alive_ = false;
    prefixStop_.request_stop();
    if (reply_) {
        reply_->disconnect(this);
        reply_->abort();
        dropReply();
    }
    releasePart();
}

QString ModelFileDownloader::stagingPathFor(const QString& destination) {
    return destination + QStringLiteral(".part");
}

void ModelFileDownloader::removeAbandonedStagingFiles(const QString& folder) {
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

std::optional<QString> ModelFileDownloader::placeStagedFile(const QString& destination) {
    const auto systemReason = [] { return QString::fromLocal8Bit(std::strerror(errno)); };
    if (std::rename(QFile::encodeName(stagingPathFor(destination)).constData(),
                    QFile::encodeName(destination).constData()) != 0)
        return systemReason();
    const int folder = ::open(QFile::encodeName(QFileInfo(destination).absolutePath()).constData(),
                              O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (folder < 0) return systemReason();
    const bool synced = ::fsync(folder) == 0;
    const QString reason = synced ? QString() : systemReason();
    ::close(folder);
    if (synced) return std::nullopt;
    return reason;
}

void ModelFileDownloader::download(Request request, ProgressHandler progress, Completion completion) {
    if (running_) return;
    request_ = std::move(request);
    progress_ = std::move(progress);
    completion_ = std::move(completion);
    error_.reset();
    answerAccepted_ = false;
    cancelled_ = false;
    timedOut_ = false;
    running_ = true;

    const QString part = stagingPathFor(request_.destination);
    // A part is continued only when it is a file: a pipe left in its place would block the
    // transfer's writes, and so the window, once full.
    if (const auto refusal = PlainFile::look(part, PlainFile::anySize)) {
        const std::optional<QString> aside = PlainFile::moveAside(part);
        PlainFile::logRefusal(QStringLiteral("Models"), part, *refusal,
                              aside ? QStringLiteral("it was kept as %1 and the download starts over").arg(*aside)
                                    : QStringLiteral("it could not be moved aside"));
    }
    staging_.setFileName(part);
    if (!staging_.open(QIODevice::ReadWrite)) {
        fail(TavoError(wording_.fileSystemFailure.arg(staging_.errorString()), TavoError::Kind::io), false);
        complete({error_, {}});
        return;
    }
    // The lock marks the part as in use for as long as this transfer (or its process) lives;
    // two transfers appending to one part would spoil it.
    if (::flock(staging_.handle(), LOCK_EX | LOCK_NB) != 0) {
        staging_.close();
        fail(TavoError(wording_.busy, TavoError::Kind::unavailable), false);
        complete({error_, {}});
        return;
    }
    offset_ = staging_.size();
    // A part as long as the whole file (or longer) cannot be continued: it failed its check
    // earlier or belongs to another version, so the file starts over.
    if (offset_ >= request_.expectedSize) restartPart();
    staging_.seek(offset_);

    auto digest = std::make_unique<Digest>();
    if (offset_ == 0) {
        prefixHashed(std::move(digest));
        return;
    }
    // The kept bytes are read again for the digest on a worker: a part may be a gigabyte.
    if (!prefixHashing_)
        prefixHashing_ =
            std::make_unique<SerialQueue>(QStringLiteral("tavo.download-hash"), SerialQueue::Priority::utility);
    prefixHashing_->async([digest = std::shared_ptr<Digest>(std::move(digest)), path = staging_.fileName(),
                           length = offset_, alive = std::weak_ptr<bool>(alive_), self = this,
                           stop = prefixStop_.get_token()]() mutable {
        const int fd = ::open(QFile::encodeName(path).constData(), O_RDONLY | O_CLOEXEC);
        std::int64_t left = fd < 0 ? -1 : length;
        // A megabyte at a time: the owner going away waits for one read and its hash.
        std::vector<char> buffer(1024 * 1024);
        while (left > 0 && !stop.stop_requested()) {
            const ssize_t count = ::read(
                fd, buffer.data(),
                static_cast<std::size_t>(std::min<std::int64_t>(left, static_cast<std::int64_t>(buffer.size()))));
            if (count < 0 && errno == EINTR) continue;
            if (count <= 0) break;
            digest->add(buffer.data(), static_cast<std::size_t>(count));
            left -= count;
        }
        if (fd >= 0) ::close(fd);
        if (left != 0) digest->ok = false;
        postToMain([alive, self, digest = std::move(digest)]() mutable {
            const std::shared_ptr<bool> living = alive.lock();
            if (!living || !*living) return;
            self->prefixHashed(std::make_unique<Digest>(std::move(*digest)));
        });
    });
}

void ModelFileDownloader::prefixHashed(std::unique_ptr<Digest> digest) {
    if (!running_) return;
    digest_ = std::move(digest);
    if (!digest_->ok) {
        // The kept bytes cannot be read back: start the file over rather than trust them.
        restartPart();
        digest_ = std::make_unique<Digest>();
    }
    if (cancelled_) {
        complete({TavoError(wording_.cancelled, TavoError::Kind::cancelled), {}});
        return;
    }
    sendRequest();
}

void ModelFileDownloader::sendRequest() {
    QNetworkRequest request(request_.from);
    request.setTransferTimeout(static_cast<int>(std::chrono::milliseconds(request_.idleTimeout).count()));
    request.setAttribute(QNetworkRequest::RedirectPolicyAttribute, QNetworkRequest::NoLessSafeRedirectPolicy);
    if (offset_ > 0) request.setRawHeader("Range", "bytes=" + QByteArray::number(offset_) + '-');
    reply_ = network_.get(request);
    connect(reply_, &QNetworkReply::readyRead, this, &ModelFileDownloader::receive);
    // The answer is judged as soon as its head arrives: a mirror that announces more than the
    // file and then stalls is refused at once. A redirect's head is not the answer.
    connect(reply_, &QNetworkReply::metaDataChanged, this, [this] {
        if (!reply_) return;
        const QVariant status = reply_->attribute(QNetworkRequest::HttpStatusCodeAttribute);
        if (status.isValid() && (status.toInt() < 300 || status.toInt() > 399)) acceptAnswer();
    });
    connect(reply_, &QNetworkReply::downloadProgress, this, [this](qint64 received, qint64 total) {
        if (!reply_ || !answerAccepted_ || error_) return;
        const bool announced = reply_->header(QNetworkRequest::ContentLengthHeader).isValid();
        if (progress_) progress_(offset_ + received, announced ? offset_ + total : -1);
    });
    connect(reply_, &QNetworkReply::finished, this, &ModelFileDownloader::finish);
    if (request_.resourceTimeout) resourceTimer_.start(*request_.resourceTimeout);
}

void ModelFileDownloader::cancel() {
    if (!running_) return;
    cancelled_ = true;
    if (reply_) reply_->abort();
    // While the kept bytes are hashed, the cancellation is reported when the hash returns.
}

void ModelFileDownloader::restartPart() {
    staging_.resize(0);
    staging_.seek(0);
    offset_ = 0;
    if (digest_) digest_ = std::make_unique<Digest>();
}

// Decides once, when the status arrives, whether the answer may go into the part.
bool ModelFileDownloader::acceptAnswer() {
    if (answerAccepted_) return true;
    if (error_) return false;
    const QVariant statusValue = reply_->attribute(QNetworkRequest::HttpStatusCodeAttribute);
    if (!statusValue.isValid()) return false;
    const int status = statusValue.toInt();
    if (status == 206) {
        // Another range than the one asked for cannot be appended, whatever its length says.
        const std::optional<std::int64_t> start = rangeStart(reply_->rawHeader("Content-Range"));
        if (!start || *start != offset_) {
            fail(TavoError(wording_.wrongRange, TavoError::Kind::unavailable), true);
            return false;
        }
    }
    if (status >= 200 && status <= 299) {
        // A login or error page sent as a success: staging it would spoil the part kept so
        // far and every retry that continues it.
        if (std::optional<TavoError> refused = refusal(status)) {
            fail(std::move(*refused), false);
            return false;
        }
    }
    if (status < 200 || status > 299) {
        // 416: the kept part does not fit the published file; it cannot be continued.
        fail(TavoError(wording_.httpFailure.arg(status), TavoError::Kind::unavailable), status == 416, false);
        return false;
    }
    if (status != 206) restartPart(); // the server sent the whole file: what was kept is replaced
    answerAccepted_ = true;
    answerStart_ = offset_;
    return true;
}

std::optional<TavoError> ModelFileDownloader::refusal(int status) const {
    const QByteArray type = reply_->header(QNetworkRequest::ContentTypeHeader).toByteArray().trimmed().toLower();
    if (type.startsWith("text/html") || type.startsWith("application/xhtml"))
        return TavoError(wording_.notTheFile, TavoError::Kind::unavailable);
    // A compressed answer announces the length of what travels, not of the file.
    const QByteArray encoding = reply_->rawHeader("Content-Encoding").trimmed().toLower();
    const QVariant length = reply_->header(QNetworkRequest::ContentLengthHeader);
    if (!length.isValid() || !(encoding.isEmpty() || encoding == "identity")) return std::nullopt;
    const std::int64_t needed = status == 206 ? request_.expectedSize - offset_ : request_.expectedSize;
    if (length.toLongLong() > needed)
        return TavoError(wording_.oversized.arg(request_.expectedSize), TavoError::Kind::input);
    if (length.toLongLong() != needed) return TavoError(wording_.incomplete, TavoError::Kind::input);
    return std::nullopt;
}

void ModelFileDownloader::receive() {
    if (!reply_) return;
    if (!acceptAnswer()) {
        if (reply_) reply_->readAll(); // a refused answer may have ended the transfer already
        return;
    }
    const QByteArray chunk = reply_->readAll();
    if (staging_.pos() + chunk.size() > request_.expectedSize) {
        // More than the file can hold: this is not the published file, and a wrong or hostile
        // mirror must not fill the disk.
        fail(TavoError(wording_.oversized.arg(request_.expectedSize), TavoError::Kind::input), true);
        return;
    }
    if (staging_.write(chunk) != chunk.size()) {
        // A disk that cannot take the file gets its space back rather than a part to continue.
        fail(TavoError(wording_.fileSystemFailure.arg(writeFailureReason(staging_)), TavoError::Kind::io), true);
        return;
    }
    digest_->add(chunk.constData(), static_cast<std::size_t>(chunk.size()));
}

void ModelFileDownloader::fail(TavoError error, bool discardStaging, bool stopTransfer) {
    if (error_) return;
    error_ = std::move(error);
    if (discardStaging && staging_.isOpen()) restartPart();
    if (stopTransfer && reply_ && reply_->isRunning()) reply_->abort();
}

void ModelFileDownloader::finish() {
    if (!reply_) return;
    resourceTimer_.stop();
    if (reply_->isOpen() && !error_ && !cancelled_) receive(); // whatever came with the last signal
    std::optional<TavoError> error = outcome();
    dropReply();
    const bool flushed = staging_.flush();
    QString reason = flushed ? QString() : writeFailureReason(staging_);
    const std::int64_t staged = staging_.size();
    if (!error && !flushed) error = TavoError(wording_.fileSystemFailure.arg(reason), TavoError::Kind::io);
    // A complete part is synced before anyone moves it into place or vouches for it: after a
    // power loss the disk must hold what was checked.
    if (!error && staged == request_.expectedSize && ::fsync(staging_.handle()) != 0) {
        reason = QString::fromLocal8Bit(std::strerror(errno));
        error = TavoError(wording_.fileSystemFailure.arg(reason), TavoError::Kind::io);
    }
    if (!error && staged != request_.expectedSize) {
        error = TavoError(wording_.incomplete, TavoError::Kind::input);
        // The server ended its answer as complete (a cut transfer is an error above and keeps
        // its part for resuming), yet it does not fill the file: it is no part of it.
        if (answerAccepted_) staging_.resize(answerStart_);
    }
    QString digest;
    if (!error) {
        digest = digest_->hex();
        if (digest.isEmpty()) error = TavoError(wording_.fileSystemFailure.arg(reason), TavoError::Kind::io);
    }
    complete({std::move(error), std::move(digest)});
}

std::optional<TavoError> ModelFileDownloader::outcome() {
    if (error_) return error_;
    if (cancelled_) return TavoError(wording_.cancelled, TavoError::Kind::cancelled);
    const QNetworkReply::NetworkError error = reply_->error();
    // Qt ends a transfer that stays idle past its timeout as if it had been cancelled.
    if (timedOut_ || error == QNetworkReply::OperationCanceledError || error == QNetworkReply::TimeoutError)
        return TavoError(QStringLiteral("The request timed out."), TavoError::Kind::unavailable);
    const bool answered = reply_->attribute(QNetworkRequest::HttpStatusCodeAttribute).isValid();
    if (answered && !acceptAnswer() && error_) return error_;
    if (error != QNetworkReply::NoError) return transferFailure(*reply_);
    if (!answered || !answerAccepted_) return TavoError(wording_.failed, TavoError::Kind::unavailable);
    return std::nullopt;
}

void ModelFileDownloader::complete(Result result) {
    running_ = false;
    releasePart();
    Completion completion = std::move(completion_);
    completion_ = nullptr;
    if (!completion) return;
    // From the event loop, never from inside a network signal, so the caller may destroy
    // this downloader in its completion.
    postToMain([self = QPointer(this), completion = std::move(completion), result = std::move(result)]() mutable {
        if (self) completion(std::move(result));
    });
}

void ModelFileDownloader::releasePart() {
    if (!staging_.isOpen()) return;
    const QString path = staging_.fileName();
    const bool empty = staging_.size() == 0;
    staging_.close(); // closing lets go of the lock
    if (empty) QFile::remove(path);
}

void ModelFileDownloader::dropReply() {
    QNetworkReply* reply = reply_;
    reply_ = nullptr;
    if (reply) reply->deleteLater();
}

} // namespace tavo

#include "speech/ModelFileDownloader.h"

#include "core/MainThread.h"
#include "core/PlainFile.h"
#include "core/WriteFailure.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QPointer>
#include <QRegularExpression>

#include <openssl/evp.h>

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <mutex>
#include <vector>

namespace tavo {
namespace {

TavoError closedBeforeTheEnd() {
    return TavoError(QStringLiteral("The model hub closed the connection before the file was complete. Try again "
                                    "to continue the download."),
                     TavoError::Kind::unavailable);
}

} // namespace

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
    case QNetworkReply::ProxyConnectionClosedError: return closedBeforeTheEnd();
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

QString systemReason() { return QString::fromLocal8Bit(std::strerror(errno)); }

// What the disk worker may be behind the network before the transfer stops reading: the
// answer's bytes wait in memory meanwhile, so this bounds the memory a slow disk costs.
constexpr std::int64_t diskBacklog = 16 * 1024 * 1024;
// The answer is handed on in pieces of this size at most, and no more than a few of them in one
// turn of the event loop, so the copying never holds up the window.
constexpr qint64 pieceSize = 1024 * 1024;
constexpr qint64 readPerTurn = 4 * pieceSize;
// What the network stack itself keeps of the answer while the transfer does not read it.
constexpr qint64 networkBuffer = 4 * 1024 * 1024;
// How much of the part is written before the disk is asked to start writing it out, so the
// dirty pages of a gigabyte never pile up for the final sync (or for everyone else's writes).
constexpr std::int64_t writeBackStep = 32 * 1024 * 1024;
// Reads of a megabyte when a continued part is hashed: the owner going away waits for one.
constexpr std::size_t prefixRead = 1024 * 1024;

} // namespace

// What opening the part found, for the main thread.
struct ModelFileDownloader::Opened {
    enum class State { ready, busy, failed } state = State::failed;
    QString reason;
    std::int64_t kept = 0;
};

// What the main thread knows when the answer ended, for the worker that closes the part.
struct ModelFileDownloader::Ending {
    std::optional<TavoError> error;
    std::int64_t expectedSize = 0;
    bool answerAccepted = false;
    std::int64_t answerStart = 0;
    QString fileSystemFailure;
    QString incomplete;
};

// The staging file as the disk worker holds it: only the worker's tasks touch it, one after
// the other, except the backlog, which the main thread shares to pace the network.
struct ModelFileDownloader::Part {
    QByteArray path;
    int fd = -1; // holds the lock while open
    Digest digest;
    std::int64_t size = 0;          // what the part holds
    std::int64_t writingOut = 0;    // where the window the disk may still be writing out begins
    std::int64_t writtenOut = 0;    // up to where the disk was asked to write the part out
    std::optional<QString> failure; // why a write failed

    std::mutex mutex;
    std::int64_t backlog = 0;      // bytes handed on and not yet written
    bool readerWaits = false;      // the main thread stopped reading until the backlog shrinks
    std::vector<QByteArray> spare; // written pieces' buffers, for the next pieces

    explicit Part(QByteArray path) : path(std::move(path)) {}
    ~Part() { close(); }
    Part(const Part&) = delete;
    Part& operator=(const Part&) = delete;

    // Opens and locks the part, and hashes the bytes an earlier transfer kept in it.
    Opened open(std::int64_t expectedSize, const std::stop_token& stop) {
        // A part is continued only when it is a file: opening a pipe left in its place would
        // wait for a writer, and a device never ends.
        const QString name = QFile::decodeName(path);
        if (const auto refusal = PlainFile::look(name, PlainFile::anySize)) {
            const std::optional<QString> aside = PlainFile::moveAside(name);
            PlainFile::logRefusal(QStringLiteral("Models"), name, *refusal,
                                  aside ? QStringLiteral("it was kept as %1 and the download starts over").arg(*aside)
                                        : QStringLiteral("it could not be moved aside"));
        }
        const int opened = ::open(path.constData(), O_RDWR | O_CREAT | O_CLOEXEC | O_NONBLOCK, 0666);
        if (opened < 0) return {Opened::State::failed, systemReason(), 0};
        struct stat kind {};
        if (::fstat(opened, &kind) != 0 || !S_ISREG(kind.st_mode)) {
            ::close(opened);
            return {Opened::State::failed, QStringLiteral("the partial download is not a file"), 0};
        }
        // The lock marks the part as in use for as long as this transfer (or its process) lives;
        // two transfers appending to one part would spoil it.
        if (::flock(opened, LOCK_EX | LOCK_NB) != 0) {
            ::close(opened);
            return {Opened::State::busy, {}, 0};
        }
        fd = opened;
        struct stat status {};
        size = ::fstat(fd, &status) == 0 ? status.st_size : 0;
        writingOut = size;
        writtenOut = size;
        // A part as long as the whole file (or longer) cannot be continued: it failed its check
        // earlier or belongs to another version, so the file starts over.
        if (size >= expectedSize) restart();
        std::vector<char> buffer(prefixRead);
        std::int64_t at = 0;
        while (at < size && !stop.stop_requested()) {
            const ssize_t count =
                ::pread(fd, buffer.data(), static_cast<std::size_t>(std::min<std::int64_t>(size - at, prefixRead)), at);
            if (count < 0 && errno == EINTR) continue;
            if (count <= 0) break;
            digest.add(buffer.data(), static_cast<std::size_t>(count));
            at += count;
        }
        if (stop.stop_requested()) return {Opened::State::failed, {}, 0}; // nobody waits for the answer
        // The kept bytes cannot be read back: start the file over rather than trust them.
        if (at != size || !digest.ok) restart();
        return {Opened::State::ready, {}, size};
    }
    // Empties the part: its bytes are not kept.
    void restart() {
        if (fd >= 0 && ::ftruncate(fd, 0) != 0 && !failure) failure = systemReason();
        size = 0;
        writingOut = 0;
        writtenOut = 0;
        digest = Digest();
    }
    void cutTo(std::int64_t length) {
        if (fd >= 0 && ::ftruncate(fd, length) != 0 && !failure) failure = systemReason();
        size = std::min(size, length);
        writingOut = std::min(writingOut, length);
        writtenOut = std::min(writtenOut, length);
    }
    void append(const QByteArray& bytes) {
        if (fd < 0 || failure) return;
        const char* data = bytes.constData();
        std::size_t left = static_cast<std::size_t>(bytes.size());
        while (left > 0) {
            const ssize_t count = ::pwrite(fd, data, left, size);
            if (count < 0 && errno == EINTR) continue;
            if (count <= 0) {
                if (count == 0) errno = ENOSPC;
                failure = systemReason();
                return;
            }
            digest.add(data, static_cast<std::size_t>(count));
            data += count;
            left -= static_cast<std::size_t>(count);
            size += count;
        }
        if (size - writtenOut >= writeBackStep) {
            // The disk starts on this window and the one before must be written meanwhile: the
            // writer keeps the disk's pace, and the last sync (or a quit) waits for two at most.
            ::sync_file_range(fd, writtenOut, size - writtenOut, SYNC_FILE_RANGE_WRITE);
            if (writingOut < writtenOut)
                ::sync_file_range(fd, writingOut, writtenOut - writingOut, SYNC_FILE_RANGE_WAIT_BEFORE);
            writingOut = writtenOut;
            writtenOut = size;
        }
    }
    // Lets go of the lock; an empty part leaves nothing behind.
    void close() {
        if (fd < 0) return;
        if (size == 0) ::unlink(path.constData());
        ::close(fd);
        fd = -1;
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
    stop_.request_stop();
    if (reply_) {
        reply_->disconnect(this);
        reply_->abort();
        dropReply();
    }
    // The writes not yet made are dropped; one under way, or the last sync, may take a slow disk
    // seconds, and owns the part it finishes, so nobody waits for it.
    if (disk_) disk_->letRunningTaskFinishAlone();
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

SerialQueue& ModelFileDownloader::disk() {
    if (!disk_) disk_ = std::make_unique<SerialQueue>(QStringLiteral("tavo.download"), SerialQueue::Priority::utility);
    return *disk_;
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
    offset_ = 0;
    handedOn_ = 0;
    reportedAt_ = -1;
    moreToRead_ = false;

    // Opening a part may wait on the disk, and a continued part is read again for its digest:
    // both on the worker, which then answers how much the part keeps.
    part_ = std::make_shared<Part>(QFile::encodeName(stagingPathFor(request_.destination)));
    disk().async([part = part_, expectedSize = request_.expectedSize, alive = std::weak_ptr<bool>(alive_), self = this,
                  stop = stop_.get_token()] {
        const Opened opened = part->open(expectedSize, stop);
        postToMain([alive, self, opened] {
            const std::shared_ptr<bool> living = alive.lock();
            if (living && *living) self->opened(opened);
        });
    });
}

void ModelFileDownloader::opened(const Opened& opened) {
    if (!running_) return;
    switch (opened.state) {
    case Opened::State::failed:
        fail(TavoError(wording_.fileSystemFailure.arg(opened.reason), TavoError::Kind::io), false);
        complete({error_, {}});
        return;
    case Opened::State::busy:
        fail(TavoError(wording_.busy, TavoError::Kind::unavailable), false);
        complete({error_, {}});
        return;
    case Opened::State::ready: break;
    }
    offset_ = opened.kept;
    handedOn_ = offset_;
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
    // While the disk is behind, the network stack keeps this much and then stops reading.
    reply_->setReadBufferSize(networkBuffer);
    // The network stack signals each buffer it adds, many in one turn of the event loop: the
    // reading comes once, in the next turn.
    connect(reply_, &QNetworkReply::readyRead, this, &ModelFileDownloader::receiveNextTurn);
    // The answer is judged as soon as its head arrives: a mirror that announces more than the
    // file and then stalls is refused at once. A redirect's head is not the answer.
    connect(reply_, &QNetworkReply::metaDataChanged, this, [this] {
        if (!reply_) return;
        const QVariant status = reply_->attribute(QNetworkRequest::HttpStatusCodeAttribute);
        if (status.isValid() && (status.toInt() < 300 || status.toInt() > 399)) acceptAnswer();
    });
    connect(reply_, &QNetworkReply::downloadProgress, this, &ModelFileDownloader::reportProgress);
    connect(reply_, &QNetworkReply::finished, this, &ModelFileDownloader::finish);
    if (request_.resourceTimeout) resourceTimer_.start(*request_.resourceTimeout);
}

void ModelFileDownloader::reportProgress(qint64 received, qint64 total) {
    if (!reply_ || !answerAccepted_ || error_ || !progress_) return;
    // The network signals every few kilobytes; whoever shows the progress hears of each
    // thousandth of the file (and of its end), which no bar or label can show finer.
    const std::int64_t step = std::max<std::int64_t>(request_.expectedSize / 1000, 64 * 1024);
    const std::int64_t written = offset_ + received;
    if (reportedAt_ >= 0 && written - reportedAt_ < step && received != total) return;
    reportedAt_ = written;
    const bool announced = reply_->header(QNetworkRequest::ContentLengthHeader).isValid();
    progress_(written, announced ? offset_ + total : -1);
}

void ModelFileDownloader::cancel() {
    if (!running_) return;
    cancelled_ = true;
    if (reply_) reply_->abort();
    // While the part is opened, the cancellation is reported when it is.
}

void ModelFileDownloader::restartPart() {
    offset_ = 0;
    handedOn_ = 0;
    if (part_) disk().async([part = part_] { part->restart(); });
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

void ModelFileDownloader::receive(bool evenIfDiskIsBehind) {
    if (!reply_) return;
    if (!acceptAnswer()) {
        if (reply_) reply_->readAll(); // a refused answer may have ended the transfer already
        return;
    }
    // The answer is read in pieces of a megabyte into buffers the worker gives back once written:
    // no piece is copied again, and no gigabyte passes through fresh memory.
    for (qint64 readNow = 0; reply_ && !error_; readNow += pieceSize) {
        if (readNow >= readPerTurn && !evenIfDiskIsBehind) {
            receiveNextTurn(); // the rest after whatever else waits for the event loop
            return;
        }
        QByteArray piece;
        {
            const std::lock_guard guard(part_->mutex);
            // The worker calls again once it caught up; until then the network stack keeps the rest.
            part_->readerWaits = !evenIfDiskIsBehind && part_->backlog >= diskBacklog;
            if (part_->readerWaits) return;
            if (!part_->spare.empty()) {
                piece = std::move(part_->spare.back());
                part_->spare.pop_back();
            }
        }
        piece.resize(pieceSize);
        const qint64 count = reply_->read(piece.data(), pieceSize);
        if (count <= 0) {
            const std::lock_guard guard(part_->mutex);
            part_->spare.push_back(std::move(piece));
            return;
        }
        piece.resize(count);
        if (handedOn_ + count > request_.expectedSize) {
            // More than the file can hold: this is not the published file, and a wrong or hostile
            // mirror must not fill the disk.
            fail(TavoError(wording_.oversized.arg(request_.expectedSize), TavoError::Kind::input), true);
            return;
        }
        handedOn_ += count;
        {
            const std::lock_guard guard(part_->mutex);
            part_->backlog += count;
        }
        disk().async([part = part_, piece = std::move(piece), alive = std::weak_ptr<bool>(alive_),
                      self = this]() mutable {
            const bool failedBefore = part->failure.has_value();
            part->append(piece);
            bool resume = false;
            {
                const std::lock_guard guard(part->mutex);
                part->backlog -= piece.size();
                resume = part->readerWaits && part->backlog < diskBacklog / 2;
                if (resume) part->readerWaits = false;
                part->spare.push_back(std::move(piece));
            }
            const std::optional<QString> failure = failedBefore ? std::nullopt : part->failure;
            if (!resume && !failure) return;
            postToMain([alive, self, resume, failure] {
                const std::shared_ptr<bool> living = alive.lock();
                if (!living || !*living) return;
                // A disk that cannot take the file gets its space back rather than a part to continue.
                if (failure)
                    self->fail(TavoError(self->wording_.fileSystemFailure.arg(*failure), TavoError::Kind::io), true);
                else if (resume)
                    self->receive();
            });
        });
    }
}

void ModelFileDownloader::receiveNextTurn() {
    if (moreToRead_) return;
    moreToRead_ = true;
    postToMain(this, [this] {
        moreToRead_ = false;
        receive();
    });
}

void ModelFileDownloader::fail(TavoError error, bool discardStaging, bool stopTransfer) {
    if (error_) return;
    error_ = std::move(error);
    if (discardStaging && part_) restartPart();
    if (stopTransfer && reply_ && reply_->isRunning()) reply_->abort();
}

void ModelFileDownloader::finish() {
    if (!reply_) return;
    resourceTimer_.stop();
    // Whatever came with the last signal, even while the disk is behind: nothing else will call.
    if (reply_->isOpen() && !error_ && !cancelled_) receive(true);
    std::optional<TavoError> error = outcome();
    dropReply();
    Ending ending{std::move(error), request_.expectedSize,      answerAccepted_,
                  answerStart_,     wording_.fileSystemFailure, wording_.incomplete};
    // The part is finished, synced and closed on the worker, after every write handed to it.
    disk().async(
        [part = part_, ending = std::move(ending), alive = std::weak_ptr<bool>(alive_), self = this]() mutable {
            std::optional<TavoError> error = std::move(ending.error);
            const auto fileSystemFailure = [&](const QString& reason) {
                return TavoError(ending.fileSystemFailure.arg(reason), TavoError::Kind::io);
            };
            if (part->failure) {
                if (!error) error = fileSystemFailure(*part->failure);
                part->restart(); // a disk that could not take the file gets its space back
            }
            // A complete part is synced before anyone moves it into place or vouches for it: after a
            // power loss the disk must hold what was checked.
            if (!error && part->size == ending.expectedSize && ::fsync(part->fd) != 0)
                error = fileSystemFailure(systemReason());
            if (!error && part->size != ending.expectedSize) {
                error = TavoError(ending.incomplete, TavoError::Kind::input);
                // The server ended its answer as complete (a cut transfer is an error above and keeps
                // its part for resuming), yet it does not fill the file: it is no part of it.
                if (ending.answerAccepted) part->cutTo(ending.answerStart);
            }
            QString digest;
            if (!error) {
                digest = part->digest.hex();
                if (digest.isEmpty()) error = fileSystemFailure(QString());
            }
            part->close();
            postToMain([alive, self, result = Result{std::move(error), std::move(digest)}]() mutable {
                const std::shared_ptr<bool> living = alive.lock();
                if (living && *living) self->complete(std::move(result));
            });
        });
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
    // A connection the server closes in the middle of the body can come back from Qt as an answer
    // without error (it asked again on a new connection, which was cut as well): less than the
    // announced length is a cut transfer, whose part is kept to be continued.
    const QVariant announced = reply_->header(QNetworkRequest::ContentLengthHeader);
    const QByteArray encoding = reply_->rawHeader("Content-Encoding").trimmed().toLower();
    if (announced.isValid() && (encoding.isEmpty() || encoding == "identity") &&
        handedOn_ - answerStart_ < announced.toLongLong())
        return closedBeforeTheEnd();
    return std::nullopt;
}

void ModelFileDownloader::complete(Result result) {
    // A cancel that came while the finished part was synced still stops what follows.
    if (cancelled_ && !result.error) result = {TavoError(wording_.cancelled, TavoError::Kind::cancelled), {}};
    running_ = false;
    part_.reset();
    Completion completion = std::move(completion_);
    completion_ = nullptr;
    if (!completion) return;
    // From the event loop, never from inside a network signal, so the caller may destroy
    // this downloader in its completion.
    postToMain([self = QPointer(this), completion = std::move(completion), result = std::move(result)]() mutable {
        if (self) completion(std::move(result));
    });
}

void ModelFileDownloader::dropReply() {
    QNetworkReply* reply = reply_;
    reply_ = nullptr;
    if (reply) reply->deleteLater();
}

} // namespace tavo

#pragma once

#include "core/SerialQueue.h"
#include "core/TavoError.h"

#include <QNetworkAccessManager>
#include <QObject>
#include <QTimer>
#include <QUrl>

#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <stop_token>

class QNetworkReply;

namespace tavo {

// Why a transfer from the model hub failed, in words the user can act on.
TavoError transferFailure(const QNetworkReply& reply);

// The sentences a transfer ends with; speech and voice models word them apart.
struct ModelTransferWording {
    QString cancelled;         // the user stopped the transfer
    QString httpFailure;       // "%1": the HTTP status
    QString fileSystemFailure; // "%1": the reason the staging file could not be written
    QString incomplete;        // the answer cannot be (or does not complete) the file
    QString notTheFile;        // a success answer that is a web page, not the file
    QString failed;            // the server gave no answer at all
    QString busy;              // another transfer is filling the same file
    QString oversized;         // "%1": the published size the server went past
    QString wrongRange;        // the server sent another part of the file than the one asked for
};

// One HTTP transfer of a published model file into its staging file "<destination>.part".
// A part left by an interrupted transfer is continued with a Range request (a server that
// answers with the whole body starts it over); the transfer never writes more than the file's
// published size and never writes an error page; the part stays after a cut or a cancel so
// the next transfer continues it. The SHA-256 of the staged file is computed while the bytes
// arrive (a continued part's first bytes are hashed first), so the caller checks the finished
// part without reading it again, then moves it into place.
// While a transfer runs its part is locked, also against other processes. Lives on the main
// thread, where the network's answer only hands its buffers on: the part is opened, written,
// hashed and synced on a worker of its own, and the network waits while the disk is behind.
// The completion always arrives later through the event loop, once the part is closed.
class ModelFileDownloader : public QObject {
    Q_OBJECT
public:
    struct Request {
        QUrl from;
        QString destination;
        std::int64_t expectedSize = 0; // the published size: the most the part may hold
        // No data for this long ends the transfer.
        std::chrono::seconds idleTimeout{120};
        // The longest a whole transfer may take; none: as long as the connection needs.
        std::optional<std::chrono::seconds> resourceTimeout;
    };
    struct Result {
        std::optional<TavoError> error;
        QString sha256; // of the complete part, 64 lowercase hexadecimal characters
    };
    using ProgressHandler = std::function<void(std::int64_t written, std::int64_t expected)>;
    using Completion = std::function<void(Result result)>;

    explicit ModelFileDownloader(ModelTransferWording wording, QObject* parent = nullptr);
    // A running transfer is dropped without its completion; its part stays for resuming. A write
    // or sync under way is not waited for: it finishes on its own and closes the part.
    ~ModelFileDownloader() override;

    static QString stagingPathFor(const QString& destination);
    // Removes the hidden ".<UUID>.download" files of earlier versions in `folder` that no
    // running process holds: they were never continued, only left behind by a killed process.
    static void removeAbandonedStagingFiles(const QString& folder);

    // Moves a finished part to its destination and syncs the folder, so the rename lasts through
    // a power loss before a stamp vouches for the file; the system's reason when either fails.
    static std::optional<QString> placeStagedFile(const QString& destination);

    // `written` counts the staged bytes, including those kept from earlier; `expected` is what
    // the part will hold when the server's answer is complete, or -1 when unknown.
    void download(Request request, ProgressHandler progress, Completion completion);
    // Ends a running transfer; its completion reports the cancellation. The part stays.
    void cancel();
    bool isRunning() const { return running_; }

private:
    struct Digest;
    struct Part;
    struct Opened;
    struct Ending;

    SerialQueue& disk();
    void opened(const Opened& opened);
    void sendRequest();
    void receive(bool evenIfDiskIsBehind = false);
    void receiveNextTurn();
    void reportProgress(qint64 received, qint64 total);
    bool acceptAnswer();
    std::optional<TavoError> refusal(int status) const;
    void finish();
    std::optional<TavoError> outcome();
    void fail(TavoError error, bool discardStaging, bool stopTransfer = true);
    void restartPart();
    void complete(Result result);
    void dropReply();

    ModelTransferWording wording_;
    QNetworkAccessManager network_;
    QNetworkReply* reply_ = nullptr;
    QTimer resourceTimer_;
    Request request_;
    std::shared_ptr<Part> part_; // shared with the disk worker's tasks
    std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);
    std::int64_t offset_ = 0;      // bytes kept from an earlier transfer
    std::int64_t answerStart_ = 0; // where the accepted answer's body begins in the part
    std::int64_t handedOn_ = 0;    // bytes the part holds once the disk worker wrote what it was given
    std::int64_t reportedAt_ = -1; // the byte count of the last progress report
    ProgressHandler progress_;
    Completion completion_;
    std::optional<TavoError> error_;
    bool running_ = false;
    bool answerAccepted_ = false;
    bool cancelled_ = false;
    bool timedOut_ = false;
    bool moreToRead_ = false; // the reading goes on in the event loop's next turn
    std::stop_source stop_;
    std::unique_ptr<SerialQueue> disk_; // made on first use
};

} // namespace tavo

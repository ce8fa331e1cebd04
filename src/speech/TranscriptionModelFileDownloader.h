#pragma once

#include "core/TavoError.h"

#include <QFile>
#include <QNetworkAccessManager>
#include <QObject>
#include <QTimer>
#include <QUrl>

#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>

class QNetworkReply;

class QNetworkReply;

namespace tavo {

// Why a transfer from the model hub failed, in words the user can act on.
TavoError transferFailure(const QNetworkReply& reply);

// One HTTP transfer of a model file: the body streams into a hidden staging file beside the
// destination (".<UUID>.download") and is moved into place only when the server answered
// 2xx and every byte arrived. Nothing of a failed or cancelled transfer stays on disk.
// Lives on the main thread; the completion is always delivered later through the event loop.
class TranscriptionModelFileDownloader : public QObject {
    Q_OBJECT
public:
    using ProgressHandler = std::function<void(std::int64_t written, std::int64_t expected)>;
    using Completion = std::function<void(std::optional<TavoError> error)>;

    // No data for this long ends the transfer; so does a transfer longer than the second.
    static constexpr std::chrono::seconds requestTimeout{120};
    static constexpr std::chrono::seconds resourceTimeout{3600};

    explicit TranscriptionModelFileDownloader(QObject* parent = nullptr);
    // A running transfer is dropped with its staging file, without calling its completion.
    ~TranscriptionModelFileDownloader() override;

    // `maximumBytes`: the most the file may hold. A server that announces or sends more is cut
    // off at once, so a wrong or hostile mirror cannot fill the disk.
    void download(const QUrl& from, const QString& to, ProgressHandler progress, Completion completion,
                  std::optional<std::int64_t> maximumBytes = std::nullopt);
    // Ends a running transfer; its completion reports the cancellation.
    void cancel();
    void removeStagingDownload();
    // Removes the staging files in `folder` that no running transfer holds: a process killed
    // mid-transfer cannot clean up after itself. A running transfer keeps its file locked.
    static void removeAbandonedStagingFiles(const QString& folder);
    const QString& stagingDestination() const { return stagingDestination_; }
    bool isRunning() const { return reply_ != nullptr; }

private:
    void receive();
    void checkAnnouncedLength();
    void stop(TavoError reason);
    void finish();
    std::optional<TavoError> outcome();
    std::optional<TavoError> moveIntoPlace();
    void complete(std::optional<TavoError> error);
    void dropReply();

    QNetworkAccessManager network_;
    QNetworkReply* reply_ = nullptr;
    QFile staging_;
    QTimer resourceTimer_;
    QString destination_;
    QString stagingDestination_;
    ProgressHandler progress_;
    Completion completion_;
    std::optional<std::int64_t> maximumBytes_;
    std::int64_t received_ = 0;
    std::optional<TavoError> stopReason_; // why this side ended the transfer
    bool cancelled_ = false;
    bool timedOut_ = false;
};

} // namespace tavo

#pragma once

#include "core/TavoError.h"
#include "speech/PublishedModelFile.h"
#include "speech/TranscriptionModelFileDownloader.h"

#include <QObject>

#include <functional>
#include <optional>

namespace tavo {

// Makes sure one published model file lies verified at its destination: a file that already
// verifies is kept; otherwise it is fetched, moved into place and checked by size and SHA-256,
// and a file that fails is deleted. Progress and the completion arrive on the main thread,
// always later through the event loop; destroying the download stops it without a completion.
class ModelDownload : public QObject {
    Q_OBJECT
public:
    using ProgressHandler = std::function<void(ModelDownloadProgress)>;
    using Completion = std::function<void(std::optional<TavoError> error)>;

    explicit ModelDownload(PublishedModelFile file, QObject* parent = nullptr);

    void start(ProgressHandler progress, Completion completion);
    // Completes at once with `error`, touching nothing on disk.
    void refuse(TavoError error, Completion completion);
    // Stops the transfer (its staging file goes); the completion reports the cancellation.
    void cancel();
    bool isFinished() const { return phase_ == Phase::finished; }
    const PublishedModelFile& file() const { return file_; }

private:
    enum class Phase { idle, checkingExisting, transferring, verifying, finished };

    void existingChecked(bool valid);
    void transferred(std::optional<TavoError> error);
    void verified(bool valid);
    void validate(void (ModelDownload::*next)(bool));
    void report(ModelDownloadProgress progress);
    void finish(std::optional<TavoError> error);

    PublishedModelFile file_;
    TranscriptionModelFileDownloader downloader_;
    ProgressHandler progress_;
    Completion completion_;
    Phase phase_ = Phase::idle;
};

} // namespace tavo

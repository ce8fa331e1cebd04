#pragma once

#include "core/TavoError.h"
#include "speech/ModelFileIntegrity.h"
#include "speech/PublishedModelFile.h"
#include "speech/TranscriptionModelFileDownloader.h"

#include <QObject>

#include <functional>
#include <optional>

namespace tavo {

// Makes sure one published model file lies verified at its destination: a file that already
// verifies is kept; one that does not is moved aside (never deleted: it may be the user's own)
// and named in the outcome; then the file is fetched into "<file>.part" (continuing a part that
// an earlier transfer left), checked by size and by the SHA-256 computed as it arrived, and
// moved into place; a download that fails its check is deleted. Cancelling deletes the part; a cut transfer, or a
// download dropped when Tavo quits, keeps it for the next attempt. Progress and the completion arrive on the main
// thread, always later through the event loop; destroying the download stops it without a completion.
class ModelDownload : public QObject {
    Q_OBJECT
public:
    using ProgressHandler = std::function<void(ModelDownloadProgress)>;
    using Completion = std::function<void(std::optional<TavoError> error)>;

    explicit ModelDownload(PublishedModelFile file, QObject* parent = nullptr);

    void start(ProgressHandler progress, Completion completion);
    // Completes at once with `error`, touching nothing on disk.
    void refuse(TavoError error, Completion completion);
    // Stops the transfer (its part goes); the completion reports the cancellation.
    void cancel();
    bool isFinished() const { return phase_ == Phase::finished; }
    const PublishedModelFile& file() const { return file_; }

private:
    enum class Phase { idle, checkingExisting, transferring, placing, verifying, finished };
    // What moving a finished transfer into place came to.
    struct Placement {
        std::optional<TavoError> error;
        bool stamped = false; // a stamp vouches for the placed file
    };

    void existingChecked(bool valid);
    void transferred(ModelFileDownloader::Result result);
    static Placement place(const PublishedModelFile& file, const ModelFileDownloader::Result& result);
    void placed(Placement placement);
    void verified(bool valid);
    void validate(void (ModelDownload::*next)(bool));
    void report(ModelDownloadProgress progress);
    void finish(std::optional<TavoError> error);

    PublishedModelFile file_;
    TranscriptionModelFileDownloader downloader_;
    ProgressHandler progress_;
    Completion completion_;
    Phase phase_ = Phase::idle;
    QString refusal_;      // what became of a file found in the way that failed its check
    ModelFileCheck check_; // last: a check under way ends before the rest goes
};

} // namespace tavo

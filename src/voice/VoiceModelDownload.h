#pragma once

#include "core/TavoError.h"
#include "core/TranscriptionModel.h"
#include "speech/ModelFileIntegrity.h"
#include "voice/VoiceModelFileDownloader.h"
#include "voice/VoiceModelStore.h"

#include <QObject>
#include <QPointer>
#include <QStringList>
#include <QUrl>

#include <cstdint>
#include <functional>
#include <optional>
#include <vector>

namespace tavo {

// Makes the voice-model folder complete and correct: walks the manifest, keeps every file
// that already verifies (size and SHA-256, confirmed from its stamp when unchanged), moves any
// other file found in a file's place aside (it may be the user's own copy), fetches
// the others one at a time (continuing a staged part), checks each fetched file before it
// moves into place, and ends with a completeness pass. On an installed model it is a quick
// verification. Runs on the main thread without blocking it; digests are computed on
// background threads.
//
// Runs on one folder never overlap: a run started while an earlier one is still winding down
// waits for it, and the earlier run, now superseded, reports nothing more. Progress and the
// completion arrive on the main thread, always later through the event loop.
class VoiceModelDownload : public QObject {
    Q_OBJECT
public:
    using ProgressHandler = std::function<void(const VoiceModelDownloadProgress&)>;
    using Completion = std::function<void(std::optional<TavoError> error)>;

    // The published manifest unless another is given (tests serve small files of their own).
    explicit VoiceModelDownload(QUrl hub = defaultModelHub(),
                                std::vector<VoiceModelFile> manifest = VoiceModelStore::files(),
                                QObject* parent = nullptr);
    // Stops a running transfer without reporting; staged parts stay for the next run.
    ~VoiceModelDownload() override;

    void start(ProgressHandler progress, Completion completion);
    // Stops the run; it completes with cancellationMessage() once nothing of it is in flight.
    void cancel();
    bool isRunning() const { return phase_ != Phase::idle && phase_ != Phase::finished; }

    static bool isCancellation(const TavoError& error);

private:
    enum class Phase { idle, waiting, checking, transferring, placing, verifyingPlaced, finished };
    // What moving a finished transfer into place came to.
    struct Placement {
        std::optional<TavoError> error;
        bool stamped = false; // a stamp vouches for the placed file
    };

    void begin();
    void nextEntry();
    void existingChecked(bool valid);
    void transferred(ModelFileDownloader::Result result);
    static Placement place(const QString& path, const VoiceModelFile& file, const QString& sha256);
    void placed(Placement placement);
    void placedChecked(bool valid);
    void completenessPass();
    void validate(const QString& path, void (VoiceModelDownload::*next)(bool));
    void reportThen(VoiceModelDownloadProgress progress, void (VoiceModelDownload::*next)());
    void finish(std::optional<TavoError> error);
    void handOver();
    const VoiceModelFile& entry() const;
    QString destination() const;

    QUrl hub_;
    std::vector<VoiceModelFile> manifest_;
    std::int64_t total_ = 0;
    QString folder_;
    VoiceModelFileDownloader downloader_;
    ProgressHandler progress_;
    Completion completion_;
    Phase phase_ = Phase::idle;
    std::size_t index_ = 0;
    std::int64_t completed_ = 0;
    QStringList refusals_; // what became of files found in the way that failed their check
    bool cancelled_ = false;
    bool superseded_ = false;
    QPointer<VoiceModelDownload> successor_;
    ModelFileCheck check_; // last: a check under way ends before the rest goes
};

} // namespace tavo

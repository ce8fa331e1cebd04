#include "voice/VoiceModelDownload.h"

#include "core/Log.h"
#include "core/MainThread.h"
#include "speech/ModelFileIntegrity.h"
#include "speech/RefusedModelFile.h"
#include "speech/VerificationStamp.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QHash>

namespace tavo {
namespace {

// The run that owns each model folder now. Main thread only.
QHash<QString, QPointer<VoiceModelDownload>>& currentRuns() {
    static QHash<QString, QPointer<VoiceModelDownload>> runs;
    return runs;
}

TavoError incomplete() {
    return TavoError(QStringLiteral("The local voice model download was incomplete. Please try again."));
}

TavoError cancellation() {
    return TavoError(VoiceModelFileDownloader::cancellationMessage(), TavoError::Kind::cancelled);
}

void discard(const QString& path) {
    ModelFileIntegrity::removeMetadata(path);
    QFile::remove(path);
}

} // namespace

VoiceModelDownload::VoiceModelDownload(QUrl hub, std::vector<VoiceModelFile> manifest, QObject* parent)
    : QObject(parent), hub_(std::move(hub)), manifest_(std::move(manifest)) {
    for (const VoiceModelFile& file : manifest_)
        total_ += file.size;
}

VoiceModelDownload::~VoiceModelDownload() {
    if (currentRuns().value(folder_) == this) currentRuns().remove(folder_);
    handOver();
}

bool VoiceModelDownload::isCancellation(const TavoError& error) { return error.isCancellation(); }

void VoiceModelDownload::start(ProgressHandler progress, Completion completion) {
    if (phase_ != Phase::idle) return;
    progress_ = std::move(progress);
    completion_ = std::move(completion);
    folder_ = VoiceModelStore::directory();
    phase_ = Phase::waiting;

    QPointer<VoiceModelDownload>& current = currentRuns()[folder_];
    VoiceModelDownload* previous = current.data();
    current = this;
    if (previous && previous->isRunning()) {
        previous->superseded_ = true;
        previous->successor_ = this;
        previous->cancel();
        return; // begins when the previous run has let go of the folder
    }
    postToMain(this, [this] { begin(); });
}

void VoiceModelDownload::cancel() {
    if (!isRunning()) return;
    cancelled_ = true;
    if (phase_ == Phase::transferring) downloader_.cancel();
    // Otherwise the step in flight (a digest being computed, a report) ends the run when it returns.
}

void VoiceModelDownload::begin() {
    if (phase_ != Phase::waiting) return;
    if (cancelled_) {
        finish(cancellation());
        return;
    }
    if (!QDir().mkpath(folder_) || !QFileInfo(folder_).isDir()) {
        finish(TavoError(QStringLiteral("Tavo could not create the voice-model folder %1.").arg(folder_)));
        return;
    }
    index_ = 0;
    completed_ = 0;
    refusals_.clear();
    nextEntry();
}

const VoiceModelFile& VoiceModelDownload::entry() const { return manifest_[index_]; }

QString VoiceModelDownload::destination() const { return folder_ + QLatin1Char('/') + entry().path; }

void VoiceModelDownload::nextEntry() {
    if (cancelled_) {
        finish(cancellation());
        return;
    }
    if (index_ >= manifest_.size()) {
        completenessPass();
        return;
    }
    phase_ = Phase::checking;
    validate(destination(), &VoiceModelDownload::existingChecked);
}

void VoiceModelDownload::validate(const QString& path, void (VoiceModelDownload::*next)(bool)) {
    check_.validate(path, entry().size, entry().sha256).then(this, [this, next](bool valid) { (this->*next)(valid); });
}

void VoiceModelDownload::existingChecked(bool valid) {
    if (valid) {
        completed_ += entry().size;
        VoiceModelDownloadProgress progress{completed_, total_, entry().path, false};
        ++index_;
        reportThen(std::move(progress), &VoiceModelDownload::nextEntry);
        return;
    }
    if (cancelled_) {
        finish(cancellation());
        return;
    }
    const QString path = destination();
    if (!QDir().mkpath(QFileInfo(path).absolutePath())) {
        finish(TavoError(
            QStringLiteral("Tavo could not create the voice-model folder %1.").arg(QFileInfo(path).absolutePath())));
        return;
    }
    // A file there that failed its check may be the user's own copy: it is moved aside with a
    // word, never deleted, and one that cannot be moved stops the run.
    if (const auto refused = RefusedModelFile::moveAside(path, entry().size)) {
        if (const auto* stuck = std::get_if<RefusedModelFile::Stuck>(&*refused)) {
            finish(TavoError(QStringLiteral("%1 It is not the published file, and Tavo could not move it aside: %2. "
                                            "Move or remove it, then try again.")
                                 .arg(stuck->reason, stuck->whyNotMoved),
                             TavoError::Kind::io));
            return;
        }
        const auto& moved = std::get<RefusedModelFile::Moved>(*refused);
        refusals_
            << QStringLiteral("%1 Tavo moved it aside as %2.").arg(moved.reason, QFileInfo(moved.movedTo).fileName());
    }
    ModelFileIntegrity::removeMetadata(path);
    const QUrl url = VoiceModelStore::downloadURL(entry(), hub_);
    if (!url.isValid()) {
        finish(TavoError(QStringLiteral("Tavo could not prepare the voice-model download.")));
        return;
    }
    phase_ = Phase::transferring;
    const std::int64_t size = entry().size;
    const QString file = entry().path;
    downloader_.download(
        url, path, size,
        [this, size, file](std::int64_t written, std::int64_t expected) {
            const std::int64_t cap = (expected < 1 || expected > size) ? size : expected;
            const std::int64_t done = std::min(std::max<std::int64_t>(written, 0), cap);
            const VoiceModelDownloadProgress progress{completed_ + done, total_, file, true};
            postToMain(this, [this, progress] {
                if (progress_ && !superseded_) progress_(progress);
            });
        },
        [this](ModelFileDownloader::Result result) { transferred(std::move(result)); });
}

void VoiceModelDownload::transferred(ModelFileDownloader::Result result) {
    if (result.error) {
        finish(std::move(result.error));
        return;
    }
    // The digest was computed as the bytes arrived and the part is synced: a matching part moves
    // into place, the move is made to last, and only then does a stamp vouch for the file, so
    // the check below confirms it without reading a gigabyte again. Moves and syncs wait on the
    // disk, so they run on the check's worker.
    phase_ = Phase::placing;
    check_
        .perform<Placement>(
            [path = destination(), file = entry(), sha256 = result.sha256] { return place(path, file, sha256); })
        .then(this, [this](Placement placement) { placed(std::move(placement)); });
}

// On the check's worker.
VoiceModelDownload::Placement VoiceModelDownload::place(const QString& path, const VoiceModelFile& file,
                                                        const QString& sha256) {
    const QString staged = VoiceModelFileDownloader::stagingPathFor(path);
    const std::optional<FileIdentity> identity = FileIdentity::of(staged);
    if (!identity || identity->size != file.size || sha256.toLower() != file.sha256.toLower()) {
        discard(staged);
        return {incomplete(), true};
    }
    if (const std::optional<QString> reason = ModelFileDownloader::placeStagedFile(path))
        return {TavoError(QStringLiteral("Tavo could not move %1 into place: %2.").arg(file.path, *reason),
                          TavoError::Kind::io),
                true};
    return {std::nullopt, ModelFileIntegrity::recordDigest(path, file.size, file.sha256, sha256)};
}

void VoiceModelDownload::placed(Placement placement) {
    if (placement.error) {
        finish(std::move(placement.error));
        return;
    }
    if (!placement.stamped)
        Log::info(
            QStringLiteral("Voice"),
            QStringLiteral("No verification stamp could be written for %1; it is hashed instead.").arg(destination()));
    phase_ = Phase::verifyingPlaced;
    validate(destination(), &VoiceModelDownload::placedChecked);
}

void VoiceModelDownload::placedChecked(bool valid) {
    if (!valid) {
        discard(destination());
        finish(incomplete());
        return;
    }
    completed_ += entry().size;
    ++index_;
    nextEntry();
}

void VoiceModelDownload::completenessPass() {
    for (const VoiceModelFile& file : manifest_) {
        if (!ModelFileIntegrity::matchesExpectedSize(folder_ + QLatin1Char('/') + file.path, file.size)) {
            finish(TavoError(QStringLiteral("The local voice model is incomplete.")));
            return;
        }
    }
    const std::int64_t total = total_;
    phase_ = Phase::checking;
    postToMain(this, [this, progress = VoiceModelDownloadProgress{total, total, QStringLiteral("Complete"), false}] {
        if (progress_ && !superseded_) progress_(progress);
        finish(std::nullopt);
    });
}

void VoiceModelDownload::reportThen(VoiceModelDownloadProgress progress, void (VoiceModelDownload::*next)()) {
    // The report runs before the next step, so a caller that stops the run from its progress
    // handler is heard before anything else happens.
    postToMain(this, [this, progress = std::move(progress), next] {
        if (progress_ && !superseded_) progress_(progress);
        (this->*next)();
    });
}

void VoiceModelDownload::finish(std::optional<TavoError> error) {
    phase_ = Phase::finished;
    if (currentRuns().value(folder_) == this) currentRuns().remove(folder_);
    Completion completion = std::move(completion_);
    completion_ = nullptr;
    progress_ = nullptr;
    // Files moved aside are named with whatever else happened, so a failed run never hides them.
    // After a run that worked, or one the user stopped, the log is where they are named.
    if (error && !error->isCancellation() && !refusals_.isEmpty())
        error = TavoError(refusals_.join(QLatin1Char(' ')) + QLatin1Char(' ') + error->message(), error->kind());
    else if (!refusals_.isEmpty())
        Log::info(QStringLiteral("Voice"), refusals_.join(QLatin1Char(' ')));
    if (completion && !superseded_) {
        postToMain(this, [completion = std::move(completion), error = std::move(error)] { completion(error); });
    }
    handOver();
}

void VoiceModelDownload::handOver() {
    if (VoiceModelDownload* next = successor_.data()) {
        successor_ = nullptr;
        postToMain(next, [next] { next->begin(); });
    }
}

} // namespace tavo

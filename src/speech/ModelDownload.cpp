#include "speech/ModelDownload.h"

#include "core/Log.h"
#include "core/MainThread.h"
#include "speech/ModelFileIntegrity.h"
#include "speech/RefusedModelFile.h"
#include "speech/VerificationStamp.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QPointer>

#include <cerrno>
#include <cstdio>
#include <cstring>

namespace tavo {
namespace {

// Something other than a file where the model belongs cannot be replaced by a download: Tavo
// removes files only, so fetching again would end the same way, every time.
std::optional<TavoError> obstruction(const QString& destination) {
    const QFileInfo found(destination);
    if (!found.exists() || found.isFile()) return std::nullopt;
    const QString what = found.isDir() ? QStringLiteral("A folder") : QStringLiteral("Something that is not a file");
    return TavoError(QStringLiteral("%1 is in the way where the model file belongs: %2. Move or remove it, then try "
                                    "again.")
                         .arg(what, QDir::toNativeSeparators(found.absoluteFilePath())));
}

// A file that failed its check and stays where the model belongs: the download cannot go on.
TavoError notMovedAside(const RefusedModelFile::Stuck& stuck) {
    return TavoError(QStringLiteral("%1 It is not the published file, and Tavo could not move it aside: %2. Move or "
                                    "remove it, then try again.")
                         .arg(stuck.reason, stuck.whyNotMoved),
                     TavoError::Kind::io);
}

} // namespace

ModelDownload::ModelDownload(PublishedModelFile file, QObject* parent) : QObject(parent), file_(std::move(file)) {}

void ModelDownload::start(ProgressHandler progress, Completion completion) {
    if (phase_ != Phase::idle) return;
    progress_ = std::move(progress);
    completion_ = std::move(completion);
    QDir().mkpath(QFileInfo(file_.destination).absolutePath()); // a failure shows when the file is written
    if (!file_.destination.isEmpty())
        ModelFileDownloader::removeAbandonedStagingFiles(QFileInfo(file_.destination).absolutePath());
    if (std::optional<TavoError> blocked = obstruction(file_.destination)) {
        finish(std::move(blocked));
        return;
    }
    phase_ = Phase::checkingExisting;
    validate(&ModelDownload::existingChecked);
}

void ModelDownload::refuse(TavoError error, Completion completion) {
    if (phase_ != Phase::idle) return;
    completion_ = std::move(completion);
    finish(std::move(error));
}

void ModelDownload::cancel() {
    switch (phase_) {
    case Phase::transferring: downloader_.cancel(); break;
    case Phase::checkingExisting:
    case Phase::placing:
    case Phase::verifying: finish(TavoError(QStringLiteral("Operation canceled"), TavoError::Kind::cancelled)); break;
    case Phase::idle:
    case Phase::finished: break;
    }
}

void ModelDownload::validate(void (ModelDownload::*next)(bool)) {
    check_.validate(file_.destination, file_.size, file_.sha256)
        .then(QCoreApplication::instance(), [self = QPointer(this), next](bool valid) {
            if (self) (self->*next)(valid);
        });
}

void ModelDownload::existingChecked(bool valid) {
    if (phase_ != Phase::checkingExisting) return;
    if (valid) {
        finish(std::nullopt);
        return;
    }
    // Whatever lies there failed its check; it may be the user's own copy, so it is moved out of
    // the way with a word, never deleted, and a file that cannot be moved stops the download.
    if (const auto refused = RefusedModelFile::moveAside(file_.destination, file_.size)) {
        if (const auto* stuck = std::get_if<RefusedModelFile::Stuck>(&*refused)) {
            finish(notMovedAside(*stuck));
            return;
        }
        const auto& moved = std::get<RefusedModelFile::Moved>(*refused);
        refusal_ =
            QStringLiteral("%1 Tavo moved it aside as %2.").arg(moved.reason, QFileInfo(moved.movedTo).fileName());
    }
    ModelFileIntegrity::removeMetadata(file_.destination);
    report({0, file_.size});
    phase_ = Phase::transferring;
    downloader_.download(
        file_.url, file_.destination, file_.size,
        [this](std::int64_t written, std::int64_t expected) {
            report({written, expected});
        },
        [this](ModelFileDownloader::Result result) { transferred(std::move(result)); });
}

void ModelDownload::transferred(ModelFileDownloader::Result result) {
    if (phase_ != Phase::transferring) return;
    if (result.error && !result.error->isCancellation()) {
        finish(std::move(result.error)); // a cut part stays to be continued
        return;
    }
    // Removing a part of a gigabyte, moving it into place and syncing its folder wait on the disk.
    phase_ = Phase::placing;
    check_.perform<Placement>([file = file_, result = std::move(result)] { return place(file, result); })
        .then(QCoreApplication::instance(), [self = QPointer(this)](Placement placement) {
            if (self) self->placed(std::move(placement));
        });
}

// On the check's worker.
ModelDownload::Placement ModelDownload::place(const PublishedModelFile& file,
                                              const ModelFileDownloader::Result& result) {
    const QString part = ModelFileDownloader::stagingPathFor(file.destination);
    if (result.error) {
        QFile::remove(part); // a cancelled part goes, as the user asked
        return {result.error, true};
    }
    const std::optional<FileIdentity> staged = FileIdentity::of(part);
    if (!staged || staged->size != file.size || result.sha256.toLower() != file.sha256.toLower()) {
        ModelFileIntegrity::removeMetadata(part);
        QFile::remove(part);
        return {TavoError(TranscriptionModelFileDownloader::integrityFailure(), TavoError::Kind::input), true};
    }
    // The part's bytes are on the disk (the transfer synced it); the rename is made to last before
    // a stamp vouches for the file, so a power loss cannot leave a stamp beside lost bytes.
    if (QFileInfo::exists(file.destination)) {
        // A file that appeared in place meanwhile is kept; whatever ends up there is verified.
        ModelFileIntegrity::removeMetadata(part);
        QFile::remove(part);
        return {std::nullopt, true};
    }
    if (const std::optional<QString> reason = ModelFileDownloader::placeStagedFile(file.destination)) {
        ModelFileIntegrity::removeMetadata(part);
        return {TavoError(QStringLiteral("Could not save the downloaded model: %1.").arg(*reason), TavoError::Kind::io),
                true};
    }
    return {std::nullopt, ModelFileIntegrity::recordDigest(file.destination, file.size, file.sha256, result.sha256)};
}

void ModelDownload::placed(Placement placement) {
    if (phase_ != Phase::placing) return;
    if (placement.error) {
        finish(std::move(placement.error));
        return;
    }
    // Without a stamp the check below hashes the file instead, which only costs time.
    if (!placement.stamped)
        Log::info(QStringLiteral("Models"),
                  QStringLiteral("No verification stamp could be written for %1; it is hashed instead.")
                      .arg(file_.destination));
    phase_ = Phase::verifying;
    validate(&ModelDownload::verified);
}

void ModelDownload::verified(bool valid) {
    if (phase_ != Phase::verifying) return;
    if (valid) {
        finish(std::nullopt);
        return;
    }
    // Whatever took the file's place meanwhile is named, not claimed to be gone.
    if (std::optional<TavoError> blocked = obstruction(file_.destination)) {
        finish(std::move(blocked));
        return;
    }
    // The file in place changed after its check, or appeared there during the transfer: it is
    // no longer known to be ours, so it is set aside like any file that fails.
    if (const auto refused = RefusedModelFile::moveAside(file_.destination, file_.size)) {
        if (const auto* moved = std::get_if<RefusedModelFile::Moved>(&*refused)) {
            finish(TavoError(QStringLiteral("%1 Tavo moved it aside as %2. Try again to download the published file.")
                                 .arg(moved->reason, QFileInfo(moved->movedTo).fileName()),
                             TavoError::Kind::input));
        } else {
            const auto& stuck = std::get<RefusedModelFile::Stuck>(*refused);
            finish(notMovedAside(stuck));
        }
        return;
    }
    finish(TavoError(TranscriptionModelFileDownloader::integrityFailure(), TavoError::Kind::input));
}

void ModelDownload::report(ModelDownloadProgress progress) {
    if (!progress_) return;
    // Each report makes its own hop, so a callback may stop or destroy the download safely.
    postToMain([self = QPointer(this), progress] {
        if (self && self->progress_) self->progress_(progress);
    });
}

void ModelDownload::finish(std::optional<TavoError> error) {
    phase_ = Phase::finished;
    // A file moved aside is named with whatever else happened, so a failed download never hides it.
    // After a download that worked, or one the user stopped, the log is where the set-aside file
    // is named.
    if (error && !error->isCancellation() && !refusal_.isEmpty())
        error = TavoError(refusal_ + QLatin1Char(' ') + error->message(), error->kind());
    else if (!refusal_.isEmpty())
        Log::info(QStringLiteral("Models"), refusal_);
    Completion completion = std::move(completion_);
    completion_ = nullptr;
    if (!completion) return;
    postToMain([self = QPointer(this), completion = std::move(completion), error = std::move(error)] {
        if (self) completion(error);
    });
}

} // namespace tavo

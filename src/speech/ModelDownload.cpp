#include "speech/ModelDownload.h"

#include "core/MainThread.h"
#include "speech/ModelFileIntegrity.h"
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
    ModelFileIntegrity::removeMetadata(file_.destination);
    QFile::remove(file_.destination);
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
    const QString part = ModelFileDownloader::stagingPathFor(file_.destination);
    if (result.error) {
        // A cancelled part goes, as the user asked; a cut one stays to be continued.
        if (result.error->isCancellation()) QFile::remove(part);
        finish(std::move(result.error));
        return;
    }
    if (!ModelFileIntegrity::recordDigest(part, file_.size, file_.sha256, result.sha256)) {
        QFile::remove(part);
        finish(TavoError(TranscriptionModelFileDownloader::integrityFailure(), TavoError::Kind::input));
        return;
    }
    // A file that appeared in place meanwhile is kept; whatever ends up there is verified.
    if (QFileInfo::exists(file_.destination)) {
        ModelFileIntegrity::removeMetadata(part);
        QFile::remove(part);
    } else if (std::rename(QFile::encodeName(part).constData(), QFile::encodeName(file_.destination).constData()) ==
               0) {
        // The stamp moves with the file; rename keeps the identity it records.
        std::rename(QFile::encodeName(VerificationStamp::pathFor(part)).constData(),
                    QFile::encodeName(VerificationStamp::pathFor(file_.destination)).constData());
    } else {
        const QString reason = QString::fromLocal8Bit(std::strerror(errno));
        ModelFileIntegrity::removeMetadata(part);
        finish(TavoError(QStringLiteral("Could not save the downloaded model: %1.").arg(reason), TavoError::Kind::io));
        return;
    }
    phase_ = Phase::verifying;
    validate(&ModelDownload::verified);
}

void ModelDownload::verified(bool valid) {
    if (phase_ != Phase::verifying) return;
    if (valid) {
        finish(std::nullopt);
        return;
    }
    ModelFileIntegrity::removeMetadata(file_.destination);
    QFile::remove(file_.destination);
    // Whatever took the file's place meanwhile is named, not claimed to be gone.
    if (std::optional<TavoError> blocked = obstruction(file_.destination)) {
        finish(std::move(blocked));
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
    Completion completion = std::move(completion_);
    completion_ = nullptr;
    if (!completion) return;
    postToMain([self = QPointer(this), completion = std::move(completion), error = std::move(error)] {
        if (self) completion(error);
    });
}

} // namespace tavo

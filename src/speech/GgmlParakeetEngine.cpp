/*
 * Fetches, checks and loads Parakeet model files, one per version, as described by the file source
 * given at construction. A download is started on the main thread while the calling thread blocks
 * on a shared record that carries completion, error and cancellation between the two. Loading goes
 * through a size and digest check first, and only a verified file reaches the model loader.
 */
#include "speech/GgmlParakeetEngine.h"

#include "core/MainThread.h"
#include "core/TavoError.h"
#include "speech/GgmlParakeetModels.h"
#include "speech/ModelDownload.h"
#include "speech/ModelFileIntegrity.h"
#include "speech/ParakeetDownloadReporter.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QPointer>

#include <condition_variable>
#include <mutex>
#include <optional>

namespace tavo {
namespace {

// One download on the main thread, awaited by the engine's caller.
struct PendingDownload {
    std::mutex mutex;
    // The _any variant is what allows the wait to take a stop token.
    std::condition_variable_any finished;
    bool done = false;   // guarded by the mutex
    bool closed = false; // guarded by the mutex: the caller no longer takes reports
    std::optional<TavoError> error;
    // Turns null when the download object is deleted, so a late cancel finds nothing to call.
    QPointer<ModelDownload> download; // main thread only
};

} // namespace

GgmlParakeetEngine::GgmlParakeetEngine(FileSource files) : files_(std::move(files)) {}

std::unique_ptr<GgmlParakeetEngine> GgmlParakeetEngine::forCatalogue(const QUrl& hub) {
    return std::make_unique<GgmlParakeetEngine>(
        [hub](ParakeetModelVersion version) { return PublishedModelFile::of(parakeetModel(version), hub); });
}

QString GgmlParakeetEngine::defaultFolder(ParakeetModelVersion version) const {
    return QFileInfo(files_(version).destination).absolutePath();
}

// Keeps the published file name but swaps the directory: a destination of /models/a.bin with the
// folder /other gives /other/a.bin.
QString GgmlParakeetEngine::pathIn(ParakeetModelVersion version, const QString& folder) const {
    return QDir(folder).filePath(QFileInfo(files_(version).destination).fileName());
}

// Compares the size only, with no digest, so a file reported as present can still be refused by
// loadModels().
bool GgmlParakeetEngine::modelsPresent(ParakeetModelVersion version, const QString& folder) const {
    return ModelFileIntegrity::matchesExpectedSize(pathIn(version, folder), files_(version).size);
}

QString GgmlParakeetEngine::download(ParakeetModelVersion version, const ProgressHandler& progress,
                                     std::stop_token stop) {
    // The transfer is started by a task posted to the main thread, which could not run while that
    // thread sat in the wait below.
    if (isMainThread()) throw TavoError(QStringLiteral("A model download cannot wait on the main thread."));
    const PublishedModelFile file = files_(version);
    // Shared with the callbacks because a cancelled caller returns before they are done with it.
    auto pending = std::make_shared<PendingDownload>();
    auto reporter = std::make_shared<ParakeetDownloadReporter>(ParakeetDownloadReporter::operationCount(version),
                                                               file.size, progress);
    postToMain([file, pending, reporter] {
        auto* download = new ModelDownload(file, QCoreApplication::instance());
        pending->download = download;
        download->start(
            [pending, reporter](ModelDownloadProgress bytes) {
                // Reported under the lock: a caller that has stopped waiting may be gone.
                std::lock_guard lock(pending->mutex);
                if (!pending->closed) reporter->bytes(bytes.completedBytes, bytes.totalBytes);
            },
            [pending, download](std::optional<TavoError> error) {
                // Deletion is deferred because this callback belongs to the very download being
                // deleted.
                download->deleteLater();
                std::lock_guard lock(pending->mutex);
                // Set in the same locked section as `done`, so no byte report can follow the
                // completion.
                pending->closed = true;
                pending->error = std::move(error);
                pending->done = true;
                pending->finished.notify_all();
            });
    });

    std::unique_lock lock(pending->mutex);
    // The wait returns the predicate's value, so a stop that arrives when `done` is already set
    // does not discard a finished download.
    if (!pending->finished.wait(lock, stop, [&] { return pending->done; })) {
        // The caller goes without waiting for the main thread, which may itself be waiting for
        // this thread to end (a quit while a model downloads); the transfer is cancelled there.
        pending->closed = true;
        // Released before posting, so the main thread's callbacks can take the mutex.
        lock.unlock();
        postToMain([pending] {
            if (pending->download) pending->download->cancel();
        });
        throw RecognitionCancelled();
    }
    if (pending->error) throw *pending->error;
    lock.unlock();
    // Sent from the waiting thread after a successful transfer, when `closed` already keeps byte
    // reports from arriving behind it.
    reporter->compiling(QFileInfo(file.destination).fileName());
    return defaultFolder(version);
}

std::shared_ptr<ParakeetModels> GgmlParakeetEngine::loadModels(ParakeetModelVersion version, const QString& folder) {
    const PublishedModelFile file = files_(version);
    const QString path = pathIn(version, folder);
    // The digest is checked at each load, so a file altered since its download is refused here.
    std::optional<VerifiedModelFile> verified = ModelFileIntegrity::verified(path, file.size, file.sha256);
    if (!verified) throw TavoError(QStringLiteral("The Parakeet model is missing or failed its integrity check."));
    return GgmlParakeetModels::loadFile(*verified);
}

} // namespace tavo

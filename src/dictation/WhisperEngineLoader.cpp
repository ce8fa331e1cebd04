/*
 * Prepares a Whisper engine in two stages, a download and then a load, and reports each through
 * the caller's callbacks. The load runs on the transcription queue, since it checks the file and
 * builds the transcriber, and its result is posted back to the main thread. A cancelled flag,
 * tested at each callback, and a guarded pointer keep a preparation that was cancelled or
 * destroyed from reporting anything more.
 */
#include "dictation/WhisperEngineLoader.h"

#include "core/Log.h"
#include "core/MainThread.h"
#include "core/SerialQueue.h"
#include "core/Settings.h"
#include "speech/ModelStore.h"
#include "speech/ParakeetRecognizer.h"
#include "speech/WhisperTranscriber.h"

#include <QPointer>

#include <algorithm>

namespace tavo {
namespace {

// Adapts a transcriber it owns to the engine interface. There is no live preview, so
// makeLivePreview returns null and callers must allow for that.
class WhisperEngine final : public RecognitionEngine {
public:
    explicit WhisperEngine(std::unique_ptr<WhisperTranscriber> transcriber) : transcriber_(std::move(transcriber)) {}
    bool isParakeet() const override { return false; }
    QString transcribe(std::span<const float> samples) override { return transcriber_->transcribe(samples); }
    Recognition recognise(std::span<const float> samples, std::stop_token stop) override {
        return recogniseWith(*transcriber_, samples, std::move(stop));
    }
    std::shared_ptr<LivePreview> makeLivePreview() override { return nullptr; }

private:
    std::unique_ptr<WhisperTranscriber> transcriber_;
};

// One preparation: the download, then the engine's creation. Destroying it stops the download
// and drops whatever the queue still hands back.
class WhisperPreparation final : public QObject, public PreparationTask {
public:
    // Keeps the queue by reference, so the queue must outlive this preparation.
    WhisperPreparation(TranscriptionModelID model, SerialQueue& queue, RecognitionEngineLoader::Callbacks callbacks)
        : model_(model), queue_(queue), callbacks_(std::move(callbacks)) {}

    void start(const ModelDownloadService& service) {
        // Both callbacks capture this object directly, so they may not run after it is gone;
        // owning the download handle ties the two lifetimes together.
        download_ = service.downloadWhisperModel(
            model_,
            [this](ModelDownloadProgress progress) {
                if (cancelled_) return;
                callbacks_.progress(ModelPreparationStatus::downloading(
                    model_, WhisperEngineLoader::fraction(progress.completedBytes, progress.totalBytes)));
            },
            [this](std::optional<TavoError> error) { downloaded(std::move(error)); });
    }
    void cancel() override {
        // Set before the download is told to stop, so a callback that arrives during or after that
        // call already finds it and stays silent.
        cancelled_ = true;
        if (download_ && !download_->isFinished()) download_->cancel();
    }

private:
    void downloaded(std::optional<TavoError> error) {
        if (cancelled_) return;
        if (error) {
            callbacks_.failed(error->message());
            return;
        }
        // The path is looked up only now, because the file is expected in the store once the
        // download has ended without an error.
        const std::optional<QString> path = ModelStore::modelURL(model_);
        if (!path) {
            callbacks_.failed(QStringLiteral("The downloaded model could not be found."));
            return;
        }
        callbacks_.progress(ModelPreparationStatus::loading(model_));
        // The preparation may be destroyed while the load waits or runs. The queued work therefore
        // uses its own copies of the model, path and language, and carries this pointer along
        // without following it on the queue.
        const QPointer<WhisperPreparation> self(this);
        queue_.async([self, model = model_, path = *path, language = Settings::language()] {
            // Stays null when the check or the load fails; created() reads null as the failure, so
            // both cases reach the user as one message.
            std::shared_ptr<RecognitionEngine> engine;
            // The download verified the file and stamped it, so this only reads the stamp. The
            // user is told in plain words; the log keeps the reason for whoever looks into it.
            if (auto file = ModelFileIntegrity::verified(path, expectedSize(model), expectedSHA256(model))) {
                try {
                    engine = std::make_shared<WhisperEngine>(std::make_unique<WhisperTranscriber>(*file, language));
                } catch (const TavoError& error) {
                    Log::error(QStringLiteral("Whisper"),
                               QStringLiteral("Could not load %1: %2").arg(rawValue(model), error.message()));
                }
            } else {
                Log::error(QStringLiteral("Whisper"),
                           QStringLiteral("Could not load %1: the file %2 no longer matches its download")
                               .arg(rawValue(model), path));
            }
            // The pointer is tested on the main thread, not on the queue, so the test and the call
            // are not split by a deletion on that same thread.
            postToMain([self, engine] {
                if (self) self->created(engine);
            });
        });
    }
    void created(std::shared_ptr<RecognitionEngine> engine) {
        // A cancellation cannot interrupt a load already queued; its engine is simply dropped
        // here.
        if (cancelled_) return;
        if (engine)
            callbacks_.loaded(std::move(engine));
        else
            callbacks_.failed(QStringLiteral("Tavo could not load the selected model into memory."));
    }

    TranscriptionModelID model_;
    SerialQueue& queue_;
    RecognitionEngineLoader::Callbacks callbacks_;
    std::unique_ptr<ModelDownload> download_;
    bool cancelled_ = false;
};

} // namespace

WhisperEngineLoader::WhisperEngineLoader(ModelDownloadService service) : service_(std::move(service)) {}

bool WhisperEngineLoader::isInstalled(TranscriptionModelID model) { return ModelStore::isWhisperModelInstalled(model); }

std::unique_ptr<PreparationTask> WhisperEngineLoader::prepare(TranscriptionModelID model, SerialQueue& transcribeQueue,
                                                              Callbacks callbacks) {
    auto preparation = std::make_unique<WhisperPreparation>(model, transcribeQueue, std::move(callbacks));
    // Started only once it is on the heap: the callbacks hold its address, which stays the same
    // when the owning pointer is returned.
    preparation->start(service_);
    return preparation;
}

double WhisperEngineLoader::fraction(std::int64_t completedBytes, std::int64_t totalBytes) {
    // Also covers a negative total and avoids dividing by zero. 50 of 200 bytes gives 0.25, and
    // 210 of 200 is held at 1.
    if (totalBytes < 1) return 0;
    return std::clamp(static_cast<double>(completedBytes) / static_cast<double>(totalBytes), 0.0, 1.0);
}

} // namespace tavo

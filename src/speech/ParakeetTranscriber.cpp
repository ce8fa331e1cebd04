/*
 * Prepares a Parakeet model through the engine, then turns whole recordings into cleaned text.
 * load() works in a fixed order: find the version, download, announce loading, load the models,
 * make the recogniser. An exception from any of these steps leaves load() before a transcriber is
 * built. Later calls go through tryTranscribe(), which turns engine failures into values but lets
 * a cancellation through as an exception.
 */
#include "speech/ParakeetTranscriber.h"

#include "core/MainThread.h"
#include "core/TavoError.h"
#include "speech/ParakeetDownloadProgressMapper.h"
#include "speech/WhisperTranscriber.h"

#include <condition_variable>
#include <mutex>

namespace tavo {
namespace {

// Hands a status to the main thread; with `wait`, returns once the handler has run there.
void deliver(const ParakeetTranscriber::PreparationHandler& handler, const ModelPreparationStatus& status, bool wait,
             std::stop_token stop) {
    if (!handler) return;
    // On the main thread the handler is called directly; posting and then waiting here would block
    // the very thread that has to run it.
    if (isMainThread()) {
        handler(status);
        return;
    }
    struct Delivery {
        std::mutex mutex;
        std::condition_variable_any done;
        bool delivered = false;
    };
    // Shared ownership, because this function may return or throw before the posted call runs.
    auto delivery = std::make_shared<Delivery>();
    postToMain([handler, status, delivery] {
        handler(status);
        std::lock_guard lock(delivery->mutex);
        delivery->delivered = true;
        delivery->done.notify_all();
    });
    if (!wait) return;
    std::unique_lock lock(delivery->mutex);
    // The wait gives false only when a stop was requested before the handler had run.
    if (!delivery->done.wait(lock, stop, [&] { return delivery->delivered; })) throw RecognitionCancelled();
}

} // namespace

ParakeetTranscriber::ParakeetTranscriber(Loaded, std::shared_ptr<ParakeetModels> models,
                                         std::unique_ptr<ParakeetRecognizer> manager)
    : models_(std::move(models)), manager_(std::move(manager)) {}

std::unique_ptr<ParakeetTranscriber> ParakeetTranscriber::load(TranscriptionModelID model, ParakeetEngine& engine,
                                                               PreparationHandler onPreparationChange,
                                                               std::stop_token stop) {
    const std::optional<ParakeetModelVersion> version = parakeetVersion(model);
    // Refused before anything is fetched or reported.
    if (!version) throw TavoError(QStringLiteral("This is not a Parakeet model."));

    ParakeetDownloadProgressMapper mapper(model);
    const QString folder = engine.download(
        *version,
        [&](const ParakeetDownloadReport& report) {
            // Does not wait, so a busy main thread cannot hold up the download. The callback
            // refers to locals of load(), so the engine must not call it after download() has
            // returned.
            if (auto status = mapper.status(report)) deliver(onPreparationChange, *status, false, stop);
        },
        stop);

    // Waiting here lets the main thread show the loading state before the long load begins.
    deliver(onPreparationChange, ModelPreparationStatus::loading(model), true, stop);
    std::shared_ptr<ParakeetModels> models = engine.loadModels(*version, folder);
    std::unique_ptr<ParakeetRecognizer> manager = models->makeRecognizer(RecognizerUse::finalPass);
    return std::make_unique<ParakeetTranscriber>(Loaded{}, std::move(models), std::move(manager));
}

bool ParakeetTranscriber::isInstalled(TranscriptionModelID model, const ParakeetEngine& engine) {
    const std::optional<ParakeetModelVersion> version = parakeetVersion(model);
    return version && engine.modelsPresent(*version, engine.defaultFolder(*version));
}

QString ParakeetTranscriber::transcribe(std::span<const float> samples) {
    // No stop token is passed, so this call cannot be cancelled through one.
    const std::variant<QString, TavoError> result = tryTranscribe(samples);
    const QString* text = std::get_if<QString>(&result);
    return text ? *text : QString();
}

std::variant<QString, TavoError> ParakeetTranscriber::tryTranscribe(std::span<const float> samples,
                                                                    std::stop_token stop) {
    try {
        return WhisperTranscriber::cleaned(manager_->transcribe(samples, DecoderState{2}, std::move(stop)));
    } catch (const RecognitionCancelled&) {
        // Must stand before the std::exception clause, which would otherwise catch the
        // cancellation and report it as an engine failure.
        throw;
    } catch (const TavoError& error) {
        return error;
    } catch (const std::exception& error) {
        return TavoError(QStringLiteral("The Parakeet engine could not transcribe the audio: ") +
                         QString::fromUtf8(error.what()));
    } catch (...) {
        // Covers thrown values that do not derive from std::exception and so carry no text to add.
        return TavoError(QStringLiteral("The Parakeet engine could not transcribe the audio."));
    }
}

} // namespace tavo

#pragma once

#include "core/ModelPreparationStatus.h"
#include "core/TavoError.h"
#include "core/TranscriptionModel.h"
#include "speech/MeetingLiveTranscription.h"
#include "speech/ParakeetRecognizer.h"

#include <QString>

#include <functional>
#include <memory>
#include <optional>
#include <span>
#include <stop_token>
#include <variant>

namespace tavo {

class SerialQueue;

// The words of a recording while it is still being made, from a recogniser of its own so that
// it never delays a final transcription.
class LivePreview {
public:
    using UpdateHandler = std::function<void(const QString& text)>;

    virtual ~LivePreview() = default;

    // Begins re-transcribing the audio appended so far; `onUpdate` runs on the main thread.
    virtual void start(UpdateHandler onUpdate) = 0;
    // Any thread, the audio thread included; never waits.
    virtual void append(std::span<const float> samples) = 0;
    // No more audio will come.
    virtual void finishAudio() = 0;
    // Cancels the work, waits for it to end and releases the recogniser. Blocks: never on the
    // main thread.
    virtual void stop() = 0;
};

// What one recognition gave: the cleaned text, or why the engine could not give any.
struct Recognition {
    QString text;
    std::optional<QString> failure; // the engine's error; the text is empty then
    bool cancelled = false;         // stopped on request before the end; the text is empty then
};

// One loaded recognition model: 16 kHz mono float samples in, cleaned text out.
class RecognitionEngine {
public:
    virtual ~RecognitionEngine() = default;

    // Parakeet runs on threads of its own and waits until a recording's live preview has let
    // go of its recogniser; Whisper runs on the shared "tavo.transcribe" queue.
    virtual bool isParakeet() const = 0;
    // The cleaned text; empty when nothing was heard or the engine failed. Blocks: off the
    // main thread only.
    virtual QString transcribe(std::span<const float> samples) = 0;
    // The same, telling a failure apart from silence. Blocks: off the main thread only. The
    // engine gives up soon after `stop` is requested, and says so (cancelled).
    virtual Recognition recognise(std::span<const float> samples, std::stop_token stop = {}) {
        if (stop.stop_requested()) return {QString(), std::nullopt, true};
        return {transcribe(samples), std::nullopt};
    }
    // A live preview over the same model, or nothing when the engine has none (Whisper) or
    // it cannot be made.
    virtual std::shared_ptr<LivePreview> makeLivePreview() = 0;
    // A live draft of a meeting's microphone over the same model, started with `onUpdate` (main
    // thread), or nothing when the engine has none: only Parakeet makes one.
    virtual std::optional<MeetingLiveTranscription>
    makeMeetingLiveTranscription(std::function<void(const QString& text)> onUpdate) {
        (void)onUpdate;
        return std::nullopt;
    }
};

// A transcriber's cancellable pass as a Recognition: its text, its error's message, or
// cancelled when it gave up on `stop` (it throws RecognitionCancelled then).
template <typename Transcriber>
Recognition recogniseWith(Transcriber& transcriber, std::span<const float> samples, std::stop_token stop) {
    std::variant<QString, TavoError> result;
    try {
        result = transcriber.tryTranscribe(samples, std::move(stop));
    } catch (const RecognitionCancelled&) {
        return {QString(), std::nullopt, true};
    }
    if (const auto* error = std::get_if<TavoError>(&result)) return {QString(), error->message()};
    return {std::get<QString>(std::move(result)), std::nullopt};
}

// A preparation under way; cancelling is a request the work notices at its next check.
class PreparationTask {
public:
    virtual ~PreparationTask() = default;
    virtual void cancel() = 0;
};

// Gets the selected model onto the machine and into its engine.
class RecognitionEngineLoader {
public:
    // Every callback runs on the main thread. After cancel() none need come at all.
    struct Callbacks {
        std::function<void(const ModelPreparationStatus&)> progress; // downloading or loading
        std::function<void(std::shared_ptr<RecognitionEngine>)> loaded;
        std::function<void(const QString& message)> failed; // a finished sentence for the user
    };

    virtual ~RecognitionEngineLoader() = default;

    // The model's files are present (with their expected size): preparation starts by loading.
    virtual bool isInstalled(TranscriptionModelID model) = 0;
    // Fetches the model when needed, verifies and loads it. Whisper work runs on
    // `transcribeQueue`, so a load never overlaps a transcription.
    virtual std::unique_ptr<PreparationTask> prepare(TranscriptionModelID model, SerialQueue& transcribeQueue,
                                                     Callbacks callbacks) = 0;
};

} // namespace tavo

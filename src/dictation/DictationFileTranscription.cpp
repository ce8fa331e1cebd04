// Transcription of an audio file for the file page: the same engine, pipeline and history as
// dictation, with nothing inserted and no overlay.
#include "dictation/DictationController.h"

#include "core/MainThread.h"
#include "core/PrivateSessionController.h"
#include "core/Settings.h"
#include "platform/AudioFileLoader.h"
#include "processing/TranscriptPostProcessor.h"

#include <QFileInfo>

namespace tavo {
namespace {

const QString busyMessage = QStringLiteral("Tavo is busy with another transcription.");
const QString tooLittleAudioMessage = QStringLiteral("The selected file contains too little audio.");
const QString notReadyMessage = QStringLiteral("The selected transcription model is not ready.");
const QString cancelledMessage = QStringLiteral("The transcription was cancelled.");

} // namespace

void DictationController::transcribeFile(const QString& path, FileTranscriptionHandler done,
                                         std::function<void(int)> damagedFramesSkipped) {
    if (!beginExclusiveTranscription()) {
        done(TavoError(busyMessage));
        return;
    }
    fileStop_.emplace();
    // Decided once: a private session turned on or off while the file is read changes nothing.
    const bool isPrivate = PrivateSessionController::shared().isActive();
    std::function<AudioFileLoader::DecodedAudio(const QString&)> load = [](const QString& file) {
        return AudioFileLoader::load(file);
    };
    if (parts_.loadAudioFile) {
        load = [given = parts_.loadAudioFile](const QString& file) {
            return AudioFileLoader::DecodedAudio{given(file), 0};
        };
    }
    if (!fileDecoding_) fileDecoding_ = std::make_unique<SerialQueue>(QStringLiteral("tavo.file-decoding"));
    fileDecoding_->async([this, load, prepare = parts_.prepareForFinalTranscription, path, isPrivate,
                          done = std::move(done), damagedFramesSkipped = std::move(damagedFramesSkipped)] {
        AudioFileLoader::DecodedAudio audio;
        std::optional<TavoError> failure;
        try {
            audio = load(path);
            // Here rather than on the main thread: an hour of audio is 57.6 million samples.
            audio.samples = prepare(std::move(audio.samples));
        } catch (const TavoError& error) {
            failure = error;
        } catch (const std::exception& error) {
            failure = TavoError(QString::fromUtf8(error.what()));
        }
        postToMain(this, [this, path, isPrivate, done, damagedFramesSkipped, audio = std::move(audio),
                          failure]() mutable {
            if (failure || fileStop_->stop_requested()) {
                fileStop_.reset();
                endExclusiveTranscription();
                done(failure ? *failure : TavoError(cancelledMessage));
                return;
            }
            const int damaged = audio.damagedFrames;
            fileDecoded(path, isPrivate, std::move(audio.samples), std::move(done), [damagedFramesSkipped, damaged] {
                if (damagedFramesSkipped) damagedFramesSkipped(damaged);
            });
        });
    });
}

void DictationController::fileDecoded(const QString& path, bool isPrivate, std::vector<float> samples,
                                      FileTranscriptionHandler done, std::function<void()> reportDamage) {
    if (samples.size() < minimumSamples) {
        fileStop_.reset();
        endExclusiveTranscription();
        done(TavoError(tooLittleAudioMessage));
        return;
    }
    const double duration = double(samples.size()) / AudioFileLoader::sampleRate;
    auto prepared = std::make_shared<const std::vector<float>>(std::move(samples));
    const bool started = transcribeOffMain(
        prepared, 0, prepared->size(),
        [this, path, isPrivate, duration, done, reportDamage](const Recognition& raw) {
            fileStop_.reset();
            if (raw.cancelled) {
                endExclusiveTranscription();
                done(TavoError(cancelledMessage));
                return;
            }
            const QString text = TranscriptPostProcessor::process(raw.text, std::nullopt);
            if (!isPrivate && Settings::saveTranscriptionHistory() && !text.isEmpty()) {
                parts_.records->addTranscriptionToHistory(TranscriptionSource::file, text, duration,
                                                          displayName(Settings::transcriptionModel()),
                                                          QFileInfo(path).fileName());
            }
            endExclusiveTranscription();
            reportDamage();
            done(text);
        },
        fileStop_->get_token());
    if (!started) {
        fileStop_.reset();
        endExclusiveTranscription();
        done(TavoError(notReadyMessage));
    }
}

void DictationController::cancelFileTranscription() {
    if (fileStop_) fileStop_->request_stop();
}

bool DictationController::transcribeOffMain(std::shared_ptr<const std::vector<float>> samples, std::size_t begin,
                                            std::size_t end, std::function<void(const Recognition&)> onMain,
                                            std::stop_token stop) {
    std::shared_ptr<RecognitionEngine> engine = engine_;
    if (!engine) return false;
    auto back = [this, onMain = std::move(onMain)](Recognition result) {
        postToMain(this, [onMain, result = std::move(result)] { onMain(result); });
    };
    // Whisper shares its queue with dictation's jobs; Parakeet serialises its own calls.
    SerialQueue& queue = engine->isParakeet() ? *parakeetQueue_ : *transcribeQueue_;
    queue.async([engine, samples, begin, end, back, stop, terminating = terminating_.get_token()] {
        // One token for the engine that stops with either the caller's or the termination's.
        std::stop_source either;
        const std::stop_callback byCaller(stop, [&] { either.request_stop(); });
        const std::stop_callback byTermination(terminating, [&] { either.request_stop(); });
        back(engine->recognise(std::span<const float>(*samples).subspan(begin, end - begin), either.get_token()));
    });
    return true;
}

} // namespace tavo

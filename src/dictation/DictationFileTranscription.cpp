// Transcription of an audio file for the file page: the same engine, pipeline and history as
// dictation, with nothing inserted and no overlay.
#include "dictation/DictationController.h"

#include "core/MainThread.h"
#include "core/PrivateSessionController.h"
#include "core/Settings.h"
#include "meetings/MeetingAudioCapture.h"
#include "platform/AudioFileLoader.h"
#include "processing/TranscriptPostProcessor.h"

#include <QFileInfo>
#include <QStringList>

namespace tavo {
namespace {

const QString busyMessage = QStringLiteral("Tavo is busy with another transcription.");
const QString tooLittleAudioMessage = QStringLiteral("The selected file contains too little audio.");
const QString notReadyMessage = QStringLiteral("The selected transcription model is not ready.");
const QString cancelledMessage = QStringLiteral("The transcription was cancelled.");

} // namespace

// One file transcription from its decoded samples to its text.
struct DictationController::FileRun {
    QString path;
    bool isPrivate = false;
    double duration = 0;
    FileTranscriptionHandler done;
    std::function<void()> reportDamage;
    std::function<void(double)> progressed;
    std::shared_ptr<const std::vector<float>> samples;
    std::vector<FileTranscriptionWindows::Window> windows;
    std::size_t next = 0;
    QStringList texts;
};

void DictationController::transcribeFile(const QString& path, FileTranscriptionHandler done,
                                         std::function<void(int)> damagedFramesSkipped,
                                         std::function<void(double)> progressed) {
    if (!beginExclusiveTranscription()) {
        done(TavoError(busyMessage));
        return;
    }
    fileStop_.emplace();
    auto run = std::make_shared<FileRun>();
    run->path = path;
    // Decided once: a private session turned on or off while the file is read changes nothing.
    run->isPrivate = PrivateSessionController::shared().isActive();
    run->done = std::move(done);
    run->progressed = std::move(progressed);
    std::function<AudioFileLoader::DecodedAudio(const QString&, std::stop_token)> load =
        [](const QString& file, std::stop_token stop) { return AudioFileLoader::load(file, std::nullopt, stop); };
    if (parts_.loadAudioFile) {
        load = [given = parts_.loadAudioFile](const QString& file, std::stop_token) {
            return AudioFileLoader::DecodedAudio{given(file), 0};
        };
    }
    if (!fileDecoding_) fileDecoding_ = std::make_unique<SerialQueue>(QStringLiteral("tavo.file-decoding"));
    fileDecoding_->async([this, run, load, prepare = parts_.prepareForFinalTranscription,
                          damagedFramesSkipped = std::move(damagedFramesSkipped), cancel = fileStop_->get_token(),
                          terminating = terminating_.get_token()] {
        std::stop_source either;
        const std::stop_callback byCaller(cancel, [&] { either.request_stop(); });
        const std::stop_callback byTermination(terminating, [&] { either.request_stop(); });
        AudioFileLoader::DecodedAudio audio;
        std::vector<FileTranscriptionWindows::Window> windows;
        std::optional<TavoError> failure;
        try {
            audio = load(run->path, either.get_token());
            // Here rather than on the main thread: an hour of audio is 57.6 million samples.
            audio.samples = prepare(std::move(audio.samples));
            windows = FileTranscriptionWindows::cut(audio.samples);
        } catch (const AudioFileLoader::Stopped&) {
            failure = TavoError(cancelledMessage);
        } catch (const TavoError& error) {
            failure = error;
        } catch (const std::exception& error) {
            failure = TavoError(QString::fromUtf8(error.what()));
        }
        postToMain(this, [this, run, damagedFramesSkipped, audio = std::move(audio), windows = std::move(windows),
                          failure]() mutable {
            if (fileStop_->stop_requested()) return endFileTranscription(run, TavoError(cancelledMessage));
            if (failure) return endFileTranscription(run, *failure);
            run->reportDamage = [damagedFramesSkipped, damaged = audio.damagedFrames] {
                if (damagedFramesSkipped) damagedFramesSkipped(damaged);
            };
            fileDecoded(run, std::move(audio.samples), std::move(windows));
        });
    });
}

void DictationController::fileDecoded(std::shared_ptr<FileRun> run, std::vector<float> samples,
                                      std::vector<FileTranscriptionWindows::Window> windows) {
    if (samples.size() < minimumSamples) return endFileTranscription(run, TavoError(tooLittleAudioMessage));
    if (!engine_) return endFileTranscription(run, TavoError(notReadyMessage));
    run->duration = double(samples.size()) / AudioFileLoader::sampleRate;
    // Parakeet cuts long audio into chunks of its own.
    if (engine_->isParakeet() || windows.empty()) windows = {{0, samples.size()}};
    run->windows = std::move(windows);
    run->samples = MeetingAudioCapture::track(std::move(samples));
    transcribeNextFileWindow(std::move(run));
}

void DictationController::transcribeNextFileWindow(std::shared_ptr<FileRun> run) {
    if (run->next == run->windows.size()) {
        const QString text = TranscriptPostProcessor::process(run->texts.join(QLatin1Char(' ')), std::nullopt);
        if (!run->isPrivate && Settings::saveTranscriptionHistory() && !text.isEmpty()) {
            parts_.records->addTranscriptionToHistory(TranscriptionSource::file, text, run->duration,
                                                      displayName(Settings::transcriptionModel()),
                                                      QFileInfo(run->path).fileName());
        }
        run->reportDamage();
        return endFileTranscription(run, text);
    }
    const FileTranscriptionWindows::Window window = run->windows[run->next++];
    const bool started = transcribeOffMain(
        run->samples, window.begin, window.end,
        [this, run](const Recognition& raw) {
            if (raw.cancelled || fileStop_->stop_requested())
                return endFileTranscription(run, TavoError(cancelledMessage));
            // One window lost would leave a silent gap in the middle of the text.
            if (raw.failure && run->windows.size() > 1) return endFileTranscription(run, TavoError(*raw.failure));
            if (!raw.text.isEmpty()) run->texts << raw.text;
            if (run->progressed && run->next < run->windows.size())
                run->progressed(double(run->windows[run->next].begin) / double(run->samples->size()));
            transcribeNextFileWindow(run);
        },
        fileStop_->get_token());
    if (!started) endFileTranscription(run, TavoError(notReadyMessage));
}

void DictationController::endFileTranscription(const std::shared_ptr<FileRun>& run, FileTranscriptionResult result) {
    fileStop_.reset();
    run->samples.reset();
    endExclusiveTranscription();
    run->done(std::move(result));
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
        // Stopped while it waited in the queue: the engine is not even started.
        if (either.stop_requested()) return back({QString(), std::nullopt, true});
        back(engine->recognise(std::span<const float>(*samples).subspan(begin, end - begin), either.get_token()));
    });
    return true;
}

} // namespace tavo

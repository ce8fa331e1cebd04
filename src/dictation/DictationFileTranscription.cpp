// Transcription of an audio file for the file page: the same engine, pipeline and history as
// dictation, with nothing inserted and no overlay.
#include "dictation/DictationController.h"

#include "core/MainThread.h"
#include "core/PrivateSessionController.h"
#include "core/Settings.h"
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

// One file transcription from its file to its text, a window at a time.
struct DictationController::FileRun {
    QString path;
    bool isPrivate = false;
    FileTranscriptionHandler done;
    std::function<void(int)> damagedFramesSkipped;
    std::function<void(double)> progressed;
    // The file and the part of it read beyond the last window; used only on the decoding queue,
    // one task after the other.
    struct Source {
        std::function<std::unique_ptr<AudioFileLoader::TrackReader>(const QString&, std::stop_token)> open;
        std::unique_ptr<AudioFileLoader::TrackReader> reader;
        std::optional<FileTranscriptionWindows::Reader> windows;
        std::optional<std::size_t> length; // in samples
        std::stop_source stop;             // requested by the caller's cancel or by the termination
    };
    std::shared_ptr<Source> source = std::make_shared<Source>();
    std::size_t windowsRead = 0;
    std::size_t samplesRead = 0; // in the windows handed to the engine so far
    QStringList texts;
};

// A window read from the file (and conditioned), or why none could be.
struct DictationController::FileWindow {
    std::shared_ptr<const std::vector<float>> samples;
    bool last = false;
    std::optional<std::size_t> expectedSamples;
    int damagedFrames = 0;
    std::optional<TavoError> failure;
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
    run->damagedFramesSkipped = std::move(damagedFramesSkipped);
    run->progressed = std::move(progressed);
    run->source->open = parts_.openAudioFile ? parts_.openAudioFile : [](const QString& file, std::stop_token stop) {
        return AudioFileLoader::open(file, std::move(stop));
    };
    if (!fileDecoding_) fileDecoding_ = std::make_unique<SerialQueue>(QStringLiteral("tavo.file-decoding"));
    readNextFileWindow(run);
}

void DictationController::readNextFileWindow(const std::shared_ptr<FileRun>& run) {
    fileDecoding_->async([this, run, source = run->source, prepare = parts_.prepareForFinalTranscription,
                          cancel = fileStop_->get_token(), terminating = terminating_.get_token()] {
        // The reader keeps the source's token: either stop reaches it while it reads.
        const std::stop_callback byCaller(cancel, [&] { source->stop.request_stop(); });
        const std::stop_callback byTermination(terminating, [&] { source->stop.request_stop(); });
        FileWindow window;
        try {
            if (!source->reader) {
                // Read once to the end first, keeping nothing: a file cut short or damaged
                // throughout fails before any of it is transcribed, and its length is known.
                {
                    const auto check = source->open(run->path, source->stop.get_token());
                    std::vector<float> piece;
                    while (check->read(piece, FileTranscriptionWindows::windowLength) ==
                           FileTranscriptionWindows::windowLength)
                        piece.clear();
                    source->length = check->expectedSamples();
                }
                source->reader = source->open(run->path, source->stop.get_token());
                source->windows.emplace([reader = source->reader.get()](std::vector<float>& into, std::size_t count) {
                    return reader->read(into, count);
                });
            }
            FileTranscriptionWindows::Reader::Next next = source->windows->next();
            window.last = next.last;
            // Here rather than on the main thread: a window is minutes of audio.
            window.samples = std::make_shared<const std::vector<float>>(prepare(std::move(next.samples)));
            window.expectedSamples = source->length;
            window.damagedFrames = source->reader->damagedFrames();
        } catch (const AudioFileLoader::Stopped&) {
            window.failure = TavoError(cancelledMessage);
        } catch (const TavoError& error) {
            window.failure = error;
        } catch (const std::exception& error) {
            window.failure = TavoError(QString::fromUtf8(error.what()));
        }
        // The file is closed as soon as it is read, or failed.
        if (window.last || window.failure) {
            source->windows.reset();
            source->reader.reset();
        }
        postToMain(this, [this, run, window = std::move(window)]() mutable { fileWindowRead(run, std::move(window)); });
    });
}

void DictationController::fileWindowRead(const std::shared_ptr<FileRun>& run, FileWindow window) {
    if (fileStop_->stop_requested()) return endFileTranscription(run, TavoError(cancelledMessage));
    if (window.failure) return endFileTranscription(run, *window.failure);
    const bool first = run->windowsRead++ == 0;
    if (first && window.last && window.samples->size() < minimumSamples)
        return endFileTranscription(run, TavoError(tooLittleAudioMessage));
    if (!engine_) return endFileTranscription(run, TavoError(notReadyMessage));
    const bool alone = first && window.last;
    const bool last = window.last;
    run->samplesRead += window.samples->size();
    const std::size_t length = window.samples->size();
    const bool started = transcribeOffMain(
        std::move(window.samples), 0, length,
        [this, run, alone, last, expected = window.expectedSamples,
         damaged = window.damagedFrames](const Recognition& raw) {
            if (raw.cancelled || fileStop_->stop_requested())
                return endFileTranscription(run, TavoError(cancelledMessage));
            // One window lost would leave a silent gap in the middle of the text.
            if (raw.failure && !alone) return endFileTranscription(run, TavoError(*raw.failure));
            if (!raw.text.isEmpty()) run->texts << raw.text;
            if (!last) {
                // Where the next window begins, in the whole file.
                if (run->progressed && expected && *expected > 0)
                    run->progressed(std::min(0.99, double(run->samplesRead) / double(*expected)));
                return readNextFileWindow(run);
            }
            const QString text = TranscriptPostProcessor::process(run->texts.join(QLatin1Char(' ')), std::nullopt);
            if (!run->isPrivate && Settings::saveTranscriptionHistory() && !text.isEmpty()) {
                parts_.records->addTranscriptionToHistory(
                    TranscriptionSource::file, text, double(run->samplesRead) / AudioFileLoader::sampleRate,
                    displayName(Settings::transcriptionModel()), QFileInfo(run->path).fileName());
            }
            if (run->damagedFramesSkipped) run->damagedFramesSkipped(damaged);
            endFileTranscription(run, text);
        },
        fileStop_->get_token());
    if (!started) endFileTranscription(run, TavoError(notReadyMessage));
}

void DictationController::endFileTranscription(const std::shared_ptr<FileRun>& run, FileTranscriptionResult result) {
    fileStop_.reset();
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
    auto back = [answers = engineAnswers_, onMain = std::move(onMain)](Recognition result) {
        answers->post([onMain, result = std::move(result)] { onMain(result); });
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

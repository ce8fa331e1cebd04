/*
 * Transcribes an audio file from the command line in two passes over it. The first only reads to
 * the end, to learn length and damage and to fail early; the second opens the file again and feeds
 * it window by window to the selected model. A Parakeet model goes through runTranscribeFile, a
 * Whisper model through an integrity check and then a serial queue. Both use transcribeInWindows,
 * which joins the windows' texts.
 */
#include "app/TranscribeFileTool.h"

#include "app/TranscribeFileTask.h"
#include "core/SerialQueue.h"
#include "core/Settings.h"
#include "core/TavoError.h"
#include "core/TranscriptionModel.h"
#include "dictation/FileTranscriptionWindows.h"
#include "platform/AudioFileLoader.h"
#include "speech/GgmlParakeetEngine.h"
#include "speech/ModelFileIntegrity.h"
#include "speech/ModelStore.h"
#include "speech/WhisperTranscriber.h"

#include <cstdio>
#include <exception>
#include <optional>
#include <variant>
#include <vector>

namespace tavo {
namespace {

void write(std::FILE* stream, const QString& text) {
    const QByteArray bytes = text.toUtf8();
    std::fwrite(bytes.constData(), 1, static_cast<std::size_t>(bytes.size()), stream);
    std::fflush(stream);
}

VerifiedModelFile installedWhisperModel(TranscriptionModelID model) {
    const std::optional<QString> path = ModelStore::modelURL(model);
    if (!path) throw TavoError(QStringLiteral("Selected Whisper model is not installed."));
    // A damaged model file can bring the engine down with the whole process: check it first.
    std::optional<VerifiedModelFile> verified =
        ModelFileIntegrity::verified(*path, expectedSize(model), expectedSHA256(model));
    if (!verified) {
        throw TavoError(QStringLiteral("Selected Whisper model failed its integrity check. Download it again."));
    }
    return std::move(*verified);
}

QString transcribeWithWhisper(const VerifiedModelFile& model, AudioFileLoader::TrackReader& track) {
    const QString language = Settings::language();
    std::optional<QString> text;
    std::exception_ptr error;
    // Model loads and transcriptions run on the transcription queue, as in the application.
    SerialQueue queue(WhisperTranscriber::transcribeQueueLabel);
    // The lambda works on locals by reference, which holds because sync() below waits for it. The
    // exception is stored there and rethrown on the calling thread, where the tool's handlers can
    // catch it.
    queue.async([&] {
        try {
            WhisperTranscriber transcriber(model, language);
            text = transcribeInWindows(track, [&](std::span<const float> window) {
                auto result = transcriber.tryTranscribe(window);
                // tryTranscribe reports failure as a value; throwing it ends the window loop, so
                // no partial text is returned.
                if (auto* failure = std::get_if<TavoError>(&result)) throw *failure;
                return std::get<QString>(std::move(result));
            });
        } catch (...) {
            error = std::current_exception();
        }
    });
    queue.sync();
    if (error) std::rethrow_exception(error);
    return text.value_or(QString());
}

// The file read once to its end, keeping nothing: a file cut short or damaged throughout fails
// before any of it is transcribed, and its length is known.
struct CheckedTrack {
    std::size_t samples = 0;
    int damagedFrames = 0;
};

CheckedTrack check(const QString& path) {
    const auto track = AudioFileLoader::open(path);
    CheckedTrack checked;
    std::vector<float> piece;
    for (;;) {
        // Emptied before each read so that the windows do not pile up; clear() keeps the capacity
        // for the next one.
        piece.clear();
        const std::size_t count = track->read(piece, FileTranscriptionWindows::windowLength);
        checked.samples += count;
        // A read shorter than asked marks the end. A file of exactly two windows takes three
        // reads: full, full and 0.
        if (count < FileTranscriptionWindows::windowLength) break;
    }
    checked.damagedFrames = track->damagedFrames();
    return checked;
}

} // namespace

QString damagedFramesWarning(int frames) {
    return frames == 1 ? QStringLiteral("Warning: 1 damaged audio frame was skipped; the text may miss a word there.")
                       : QStringLiteral("Warning: %1 damaged audio frames were skipped; the text may miss words there.")
                             .arg(frames);
}

QString transcribeInWindows(AudioFileLoader::TrackReader& track,
                            const std::function<QString(std::span<const float>)>& transcribe) {
    FileTranscriptionWindows::Reader windows(
        [&track](std::vector<float>& into, std::size_t count) { return track.read(into, count); });
    QStringList texts;
    for (;;) {
        const FileTranscriptionWindows::Reader::Next window = windows.next();
        // An empty window is not transcribed, but its last flag still has to be looked at, or the
        // loop would not end.
        if (!window.samples.empty()) {
            const QString text = transcribe(window.samples);
            // Leaving out empty texts keeps join() from putting two spaces in a row: "a", "" and
            // "b" give "a b".
            if (!text.isEmpty()) texts << text;
        }
        if (window.last) break;
    }
    return texts.join(QLatin1Char(' '));
}

int runTranscribeFileTool(const QStringList& arguments) {
    try {
        // The path is the third entry, after the program name and the option; at() requires that
        // it exists.
        const QString path = arguments.at(2);
        const CheckedTrack checked = check(path);
        const double seconds = static_cast<double>(checked.samples) / AudioFileLoader::sampleRate;
        write(stderr, QString::asprintf("Audio: %.1fs\n", seconds));
        if (checked.damagedFrames > 0) write(stderr, damagedFramesWarning(checked.damagedFrames) + QLatin1Char('\n'));
        const TranscriptionModelID model = Settings::transcriptionModel();
        write(stderr, QStringLiteral("Loading model: ") + displayName(model) + QLatin1Char('\n'));
        // The checking pass read its own track to the end, so transcription starts from a fresh
        // one.
        const auto track = AudioFileLoader::open(path);
        // A failure in the Parakeet job has already printed its error line and comes back as
        // status 1; the handlers below serve the other steps.
        if (isParakeet(model)) return runTranscribeFile(model, *track, *GgmlParakeetEngine::forCatalogue());
        const QString text = transcribeWithWhisper(installedWhisperModel(model), *track);
        write(stdout, text + QLatin1Char('\n'));
        return 0;
    } catch (const TavoError& error) {
        write(stderr, QStringLiteral("Error: ") + error.message() + QLatin1Char('\n'));
    } catch (const std::exception& error) {
        write(stderr, QStringLiteral("Error: ") + QString::fromLocal8Bit(error.what()) + QLatin1Char('\n'));
    }
    return 1;
}

} // namespace tavo

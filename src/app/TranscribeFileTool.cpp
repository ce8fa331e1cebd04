#include "app/TranscribeFileTool.h"

#include "app/TranscribeFileTask.h"
#include "core/SerialQueue.h"
#include "core/Settings.h"
#include "core/TavoError.h"
#include "core/TranscriptionModel.h"
#include "platform/AudioFileLoader.h"
#include "speech/GgmlParakeetEngine.h"
#include "speech/ModelFileIntegrity.h"
#include "speech/ModelStore.h"
#include "speech/WhisperTranscriber.h"

#include <cstdio>
#include <exception>
#include <optional>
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

QString transcribeWithWhisper(const VerifiedModelFile& model, const std::vector<float>& samples) {
    const QString language = Settings::language();
    std::optional<QString> text;
    std::optional<TavoError> error;
    // Model loads and transcriptions run on the transcription queue, as in the application.
    SerialQueue queue(WhisperTranscriber::transcribeQueueLabel);
    queue.async([&] {
        try {
            WhisperTranscriber transcriber(model, language);
            text = transcriber.transcribe(samples);
        } catch (const TavoError& failure) {
            error = failure;
        }
    });
    queue.sync();
    if (error) throw *error;
    return text.value_or(QString());
}

} // namespace

QString damagedFramesWarning(int frames) {
    return frames == 1 ? QStringLiteral("Warning: 1 damaged audio frame was skipped; the text may miss a word there.")
                       : QStringLiteral("Warning: %1 damaged audio frames were skipped; the text may miss words there.")
                             .arg(frames);
}

int runTranscribeFileTool(const QStringList& arguments) {
    try {
        const AudioFileLoader::DecodedAudio audio = AudioFileLoader::load(arguments.at(2));
        const std::vector<float>& samples = audio.samples;
        const double seconds = static_cast<double>(samples.size()) / AudioFileLoader::sampleRate;
        write(stderr, QString::asprintf("Audio: %.1fs\n", seconds));
        if (audio.damagedFrames > 0) write(stderr, damagedFramesWarning(audio.damagedFrames) + QLatin1Char('\n'));
        const TranscriptionModelID model = Settings::transcriptionModel();
        write(stderr, QStringLiteral("Loading model: ") + displayName(model) + QLatin1Char('\n'));
        if (isParakeet(model)) return runTranscribeFile(model, samples, *GgmlParakeetEngine::forCatalogue());
        const QString text = transcribeWithWhisper(installedWhisperModel(model), samples);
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

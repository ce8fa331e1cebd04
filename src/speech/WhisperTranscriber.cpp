#include "speech/WhisperTranscriber.h"

#include "core/TavoError.h"
#include "speech/EngineThreads.h"
#include "speech/ParakeetRecognizer.h"

#include <QFile>
#include <QRegularExpression>

#include <whisper.h>

#include <sched.h>

#include <algorithm>
#include <climits>
#include <exception>
#include <mutex>
#include <thread>
#include <vector>

namespace tavo {
namespace {

// The engine logs every load and decode step; Tavo reports failures its own way.
void silenceEngineLog() {
    static std::once_flag once;
    std::call_once(once, [] { whisper_log_set([](enum wsp_ggml_log_level, const char*, void*) {}, nullptr); });
}

// Called by the engine after each encoder and decoder step; a true answer ends whisper_full.
bool stopRequested(void* token) { return static_cast<const std::stop_token*>(token)->stop_requested(); }
// Called before each encoder pass (after the spectrogram, then every 30 s of audio); false ends
// whisper_full before a pass that would take a large model seconds.
bool encoderMayBegin(whisper_context*, whisper_state*, void* token) { return !stopRequested(token); }

} // namespace

void WhisperTranscriber::ContextFreer::operator()(whisper_context* context) const { whisper_free(context); }

WhisperTranscriber::WhisperTranscriber(const VerifiedModelFile& model, const QString& language) {
    silenceEngineLog();
    whisper_context_params params = whisper_context_default_params();
    params.use_gpu = false; // only the CPU backend is built
    try {
        context_.reset(whisper_init_from_file_with_params(QFile::encodeName(model.path()).constData(), params));
    } catch (const std::exception&) {
        context_.reset();
    }
    if (!context_) throw TavoError(QStringLiteral("Failed to load Whisper model: ") + model.path());
    if (language != QLatin1String("auto")) language_ = language.toUtf8();
}

WhisperTranscriber::~WhisperTranscriber() = default;

QString WhisperTranscriber::transcribe(std::span<const float> samples) {
    const std::variant<QString, TavoError> result = tryTranscribe(samples);
    const QString* text = std::get_if<QString>(&result);
    return text ? *text : QString();
}

std::variant<QString, TavoError> WhisperTranscriber::tryTranscribe(std::span<const float> samples,
                                                                   std::stop_token stop) {
    if (samples.size() > static_cast<std::size_t>(INT_MAX))
        return TavoError(QStringLiteral("The recording is too long for the Whisper engine."));
    std::vector<float> padded;
    if (samples.size() < minimumSampleCount) {
        padded.assign(minimumSampleCount, 0.0f);
        std::copy(samples.begin(), samples.end(), padded.begin());
        samples = padded;
    }

    whisper_full_params params = whisper_full_default_params(WHISPER_SAMPLING_GREEDY);
    params.n_threads = threadCount(activeCoreCount());
    params.no_timestamps = true;
    params.print_special = false;
    params.print_progress = false;
    params.print_realtime = false;
    params.print_timestamps = false;
    params.language = language_ ? language_->constData() : nullptr;
    params.suppress_blank = true;
    params.abort_callback = &stopRequested;
    params.abort_callback_user_data = &stop;
    params.encoder_begin_callback = &encoderMayBegin;
    params.encoder_begin_callback_user_data = &stop;

    QByteArray text;
    try {
        const int status = whisper_full(context_.get(), params, samples.data(), static_cast<int>(samples.size()));
        // A stop before an encoder pass ends the call early without an error: the text is partial.
        if (stop.stop_requested()) throw RecognitionCancelled();
        if (status != 0)
            return TavoError(
                QStringLiteral("The Whisper engine could not transcribe the audio (error %1).").arg(status));
        const int segments = whisper_full_n_segments(context_.get());
        for (int i = 0; i < segments; ++i) {
            if (const char* segment = whisper_full_get_segment_text(context_.get(), i)) text.append(segment);
        }
    } catch (const RecognitionCancelled&) {
        throw;
    } catch (const std::exception& error) {
        // The engine throws on some malformed vocabularies; that is a failed transcription.
        return TavoError(QStringLiteral("The Whisper engine could not transcribe the audio: ") +
                         QString::fromUtf8(error.what()));
    }
    // Joined as bytes first: a character can be split across two segments.
    return cleaned(QString::fromUtf8(text));
}

QString WhisperTranscriber::cleaned(const QString& text) {
    static const QRegularExpression nonSpeech(QStringLiteral(R"re(^([\[\(][^\]\)]*[\]\)]|♪+|\*[^*]*\*)$)re"));
    const QString trimmed = text.trimmed();
    return nonSpeech.match(trimmed).hasMatch() ? QString() : trimmed;
}

int WhisperTranscriber::threadCount(int activeCores) { return EngineThreads::forPass(activeCores); }

int WhisperTranscriber::activeCoreCount() {
    cpu_set_t set;
    CPU_ZERO(&set);
    if (sched_getaffinity(0, sizeof set, &set) == 0) return CPU_COUNT(&set);
    return static_cast<int>(std::max(1u, std::thread::hardware_concurrency()));
}

} // namespace tavo

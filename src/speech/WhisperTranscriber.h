#pragma once

#include "core/TavoError.h"
#include "speech/ModelFileIntegrity.h"

#include <QByteArray>
#include <QString>

#include <cstddef>
#include <memory>
#include <optional>
#include <span>
#include <stop_token>
#include <variant>

struct whisper_context;

namespace tavo {

// One loaded Whisper model turning 16 kHz mono float samples into cleaned text. Not safe for
// concurrent use: its owner creates and uses it on one serial queue (transcribeQueueLabel for
// dictation), so a model load never overlaps a transcription.
class WhisperTranscriber {
public:
    static inline const QString transcribeQueueLabel = QStringLiteral("tavo.transcribe");
    // Shorter buffers are padded with silence to 1.2 s: the model decodes very short input badly.
    static constexpr std::size_t minimumSampleCount = 19200;

    // `language` is a language code, or "auto" (exactly) for detection. Throws TavoError
    // "Failed to load Whisper model: <path>" when the engine cannot load the file.
    WhisperTranscriber(const VerifiedModelFile& model, const QString& language);
    ~WhisperTranscriber();
    WhisperTranscriber(const WhisperTranscriber&) = delete;
    WhisperTranscriber& operator=(const WhisperTranscriber&) = delete;

    // The cleaned text; empty when the engine fails. Runs on the calling thread.
    QString transcribe(std::span<const float> samples);
    // The same, but a failure comes back as the engine's error instead of as empty text, for
    // callers that must tell "nothing was said" from "nothing could be heard". The engine looks
    // at `stop` between the steps of its computation, so a long recording ends soon after a stop
    // is requested, with RecognitionCancelled thrown.
    std::variant<QString, TavoError> tryTranscribe(std::span<const float> samples, std::stop_token stop = {});

    // The output filter of every recognition engine: trims, and drops a text that is only a
    // bracketed tag ("[BLANK_AUDIO]", "(music)"), music notes or one "*…*" span.
    static QString cleaned(const QString& text);
    // All but two of the active cores, at least two.
    static int threadCount(int activeCores);
    static int activeCoreCount();

private:
    struct ContextFreer {
        void operator()(whisper_context* context) const;
    };
    std::unique_ptr<whisper_context, ContextFreer> context_;
    std::optional<QByteArray> language_; // none: the engine detects the language
};

} // namespace tavo

#pragma once

#include <QString>
#include <QUrl>

#include <array>
#include <cstdint>
#include <optional>

namespace tavo {

// The closed list of recognition models, in the order the Models page lists them.
enum class TranscriptionModelID { parakeetEnglish, parakeetMultilingual, whisperLargeTurbo, whisperSmallEnglish, whisperBaseEnglish };

inline constexpr std::array allTranscriptionModels{
    TranscriptionModelID::parakeetEnglish, TranscriptionModelID::parakeetMultilingual,
    TranscriptionModelID::whisperLargeTurbo, TranscriptionModelID::whisperSmallEnglish,
    TranscriptionModelID::whisperBaseEnglish};

// Where model files are published. Tests and mirrors pass another base.
inline const QUrl& defaultModelHub() {
    static const QUrl hub(QStringLiteral("https://huggingface.co"));
    return hub;
}

QString rawValue(TranscriptionModelID);
std::optional<TranscriptionModelID> transcriptionModelFromRaw(const QString& raw);

QString displayName(TranscriptionModelID);
bool isParakeet(TranscriptionModelID);

// Every model, Parakeet included, is one published ggml file fetched and verified by Tavo itself.
QString fileName(TranscriptionModelID);
std::int64_t expectedSize(TranscriptionModelID);
QString expectedSHA256(TranscriptionModelID); // 64 lowercase hexadecimal characters
QString repository(TranscriptionModelID);     // e.g. "ggerganov/whisper.cpp"
QString revision(TranscriptionModelID);       // e.g. "main"
QUrl downloadURL(TranscriptionModelID, const QUrl& hub = defaultModelHub());

} // namespace tavo

#pragma once

#include <QString>
#include <QUrl>

#include <array>
#include <cstdint>
#include <optional>

namespace tavo {

// The closed list of recognition models, in the order the Models page lists them.
enum class TranscriptionModelID {
    parakeetEnglish,
    parakeetMultilingual,
    whisperLargeTurbo,
    whisperSmallEnglish,
    whisperBaseEnglish
};

inline constexpr std::array allTranscriptionModels{
    TranscriptionModelID::parakeetEnglish, TranscriptionModelID::parakeetMultilingual,
    TranscriptionModelID::whisperLargeTurbo, TranscriptionModelID::whisperSmallEnglish,
    TranscriptionModelID::whisperBaseEnglish};

// Where model files are published: the Hugging Face hub, or the mirror that HF_ENDPOINT names
// (the hub's own convention, for networks that reach it only through a mirror). Every file is
// checked against its catalogue digest, so a mirror cannot change what Tavo loads.
const QUrl& defaultModelHub();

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

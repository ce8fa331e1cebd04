#pragma once

#include <QDateTime>
#include <QJsonObject>
#include <QString>
#include <QUuid>

#include <array>
#include <optional>

namespace tavo {

// What produced a history record; stored as its case name.
enum class TranscriptionSource { dictation, file, meeting };

inline constexpr std::array allTranscriptionSources{TranscriptionSource::dictation, TranscriptionSource::file,
                                                    TranscriptionSource::meeting};

QString rawValue(TranscriptionSource source);
std::optional<TranscriptionSource> transcriptionSourceFromRaw(const QString& raw);

// One transcript kept in the history, as post-processed.
struct TranscriptionRecord {
    QUuid id = QUuid::createUuid();
    QDateTime createdAt = QDateTime::currentDateTimeUtc();
    QString text;
    double duration = 0; // seconds of audio transcribed
    QString modelName;   // display name of the model selected at the time
    TranscriptionSource source = TranscriptionSource::dictation;
    // The origin: the target application's name (or identifier), the file name or the meeting title.
    std::optional<QString> context;
    bool processedLocally = true;

    // Dates as ISO 8601 text in UTC with whole seconds.
    QJsonObject toJson() const;
    // Nothing when a required key is missing, the source is unknown or the date is in another form.
    static std::optional<TranscriptionRecord> fromJson(const QJsonObject& object);
    friend bool operator==(const TranscriptionRecord&, const TranscriptionRecord&) = default;
};

} // namespace tavo

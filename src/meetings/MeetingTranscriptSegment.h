#pragma once

#include <QByteArray>
#include <QJsonObject>
#include <QList>
#include <QString>
#include <QUuid>

#include <optional>

namespace tavo {

// One timed, speaker-labelled utterance of a meeting; times are seconds from the start of
// the capture. The speaker editor selects rows by `id`.
struct MeetingTranscriptSegment {
    QUuid id;
    double startTime = 0;
    double endTime = 0;
    QString speaker;
    QString text;

    MeetingTranscriptSegment(double startTime, double endTime, QString speaker, QString text);
    MeetingTranscriptSegment(QUuid id, double startTime, double endTime, QString speaker, QString text);

    // Cuts one transcribed chunk into one segment per sentence, sharing the chunk's time
    // equally among them; a chunk of fewer than two sentences stays one segment, untouched.
    static QList<MeetingTranscriptSegment> sentenceSegments(double startTime, double endTime, const QString& speaker,
                                                            const QString& text);

    // Compact JSON with the keys "id", "startTime", "endTime", "speaker", "text" in that order.
    QByteArray toJson() const;
    // Every key is required; other keys are ignored.
    static std::optional<MeetingTranscriptSegment> fromJson(const QJsonObject& object);

    friend bool operator==(const MeetingTranscriptSegment&, const MeetingTranscriptSegment&) = default;
};

} // namespace tavo

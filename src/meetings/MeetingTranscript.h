#pragma once

#include "meetings/MeetingTranscriptSegment.h"

#include <QByteArray>
#include <QDateTime>
#include <QJsonObject>
#include <QList>
#include <QSet>
#include <QString>
#include <QStringList>
#include <QUuid>

#include <optional>

namespace tavo {

// The finished result of one recorded meeting. A value: every edit returns a new transcript,
// and every export is computed afresh from the fields as they are.
struct MeetingTranscript {
    QString title;
    QDateTime createdAt;
    double duration = 0; // seconds
    QList<MeetingTranscriptSegment> segments;
    // Finished lines as MeetingBrief::actionItems produces them; stored, not recomputed on reading.
    QStringList actionItems;
    // Seconds into the meeting at which the system audio (the other participants) ended before
    // the capture was stopped, e.g. because the sound server restarted; the brief says so, as the
    // transcript has nobody else's words after that. Absent when it was recorded to the end.
    std::optional<double> systemAudioStoppedAt = std::nullopt;
    // A kept track that could not be read back, named with the reason, so the brief says whose
    // words are missing. Absent when both tracks were heard.
    std::optional<QString> lostTrack = std::nullopt;

    // Exports. Times print as "HH:MM:SS" (captions add milliseconds); negative times print as zero.
    QString plainText() const;
    QString markdown() const;
    QString srt() const;
    QString vtt() const;

    // Distinct labels in order of first appearance.
    QStringList speakerNames() const;

    // Relabels every segment of `from` with the trimmed new name; a blank name changes nothing.
    // Action items are recomputed so attributions follow the new name.
    MeetingTranscript renamingSpeaker(const QString& from, const QString& to) const;
    // Gives the listed rows the speaker name exactly as passed; unknown identifiers are ignored.
    MeetingTranscript assigningSpeaker(const QString& speaker, const QSet<QUuid>& segmentIDs) const;

    // Merges the tracks' segments into start-time order (ties by speaker label) and drops the
    // microphone's segments that only repeat what another source said within 32 seconds:
    // the microphone hearing the loudspeakers.
    static QList<MeetingTranscriptSegment> deduplicatingSourceOverlap(const QList<MeetingTranscriptSegment>& segments,
                                                                      const QString& microphoneSpeaker);

    // Compact JSON with the keys "title", "createdAt", "duration", "segments", "actionItems"
    // in that order (then "systemAudioStoppedAt" and "lostTrack" when set); the date is seconds
    // since 2001-01-01 UTC.
    QByteArray toJson() const;
    // Every key but "systemAudioStoppedAt" and "lostTrack" is required; other keys are ignored.
    static std::optional<MeetingTranscript> fromJson(const QJsonObject& object);

    friend bool operator==(const MeetingTranscript&, const MeetingTranscript&) = default;

private:
    MeetingTranscript withSegments(QList<MeetingTranscriptSegment> newSegments) const;
};

} // namespace tavo

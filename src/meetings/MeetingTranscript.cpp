/*
 * Makes relabelled copies of a transcript and carries transcripts to and from JSON. Both edits
 * change speaker labels in a copy of the segment list and hand it to withSegments, which works the
 * action items out again from the new rows. Reading takes the other path: the stored action items
 * are kept as written. Reading is also all or nothing, so one malformed required value, row or
 * item makes the whole result nullopt.
 */
#include "meetings/MeetingTranscript.h"

#include "meetings/MeetingBrief.h"
#include "meetings/OrderedJson.h"

#include <QJsonArray>

namespace tavo {

// Labels are compared exactly, so rows by "Anna", "Ben", "Anna" give two names, while "anna" would
// count as a third.
QStringList MeetingTranscript::speakerNames() const {
    QStringList names;
    for (const MeetingTranscriptSegment& segment : segments) {
        if (!names.contains(segment.speaker)) names.append(segment.speaker);
    }
    return names;
}

// `from` is matched exactly as passed, only the new name is trimmed. Renaming to a label already
// in use merges the two speakers, and a later rename can no longer tell their rows apart.
MeetingTranscript MeetingTranscript::renamingSpeaker(const QString& from, const QString& to) const {
    const QString name = to.trimmed();
    // This way out also keeps the stored action items as they are, without recomputing them.
    if (name.isEmpty()) return *this;
    QList<MeetingTranscriptSegment> renamed = segments;
    for (MeetingTranscriptSegment& segment : renamed) {
        if (segment.speaker == from) segment.speaker = name;
    }
    return withSegments(std::move(renamed));
}

MeetingTranscript MeetingTranscript::assigningSpeaker(const QString& speaker, const QSet<QUuid>& segmentIDs) const {
    QList<MeetingTranscriptSegment> assigned = segments;
    for (MeetingTranscriptSegment& segment : assigned) {
        if (segmentIDs.contains(segment.id)) segment.speaker = speaker;
    }
    return withSegments(std::move(assigned));
}

MeetingTranscript MeetingTranscript::withSegments(QList<MeetingTranscriptSegment> newSegments) const {
    // The values are positional and follow the field order in the struct. A field added there has
    // to be passed on here too, or every edit resets it to its default.
    MeetingTranscript result{title, createdAt, duration, std::move(newSegments), {}, systemAudioStoppedAt, lostTrack};
    // Read from result.segments because newSegments has already been moved from.
    result.actionItems = MeetingBrief::actionItems(result.segments);
    return result;
}

QByteArray MeetingTranscript::toJson() const {
    QList<QByteArray> segmentJson;
    segmentJson.reserve(segments.size());
    for (const MeetingTranscriptSegment& segment : segments)
        segmentJson.append(segment.toJson());
    QList<QByteArray> itemJson;
    itemJson.reserve(actionItems.size());
    for (const QString& item : actionItems)
        itemJson.append(OrderedJson::string(item));

    OrderedJson json;
    json.add("title", title);
    json.add("createdAt", OrderedJson::referenceSeconds(createdAt));
    json.add("duration", duration);
    json.addRaw("segments", OrderedJson::array(segmentJson));
    json.addRaw("actionItems", OrderedJson::array(itemJson));
    // An unset value leaves its key out instead of writing null, which fromJson would refuse.
    if (systemAudioStoppedAt) json.add("systemAudioStoppedAt", *systemAudioStoppedAt);
    if (lostTrack) json.add("lostTrack", *lostTrack);
    return json.finished();
}

std::optional<MeetingTranscript> MeetingTranscript::fromJson(const QJsonObject& object) {
    const QJsonValue title = object.value(QStringLiteral("title"));
    const QJsonValue createdAt = object.value(QStringLiteral("createdAt"));
    const QJsonValue duration = object.value(QStringLiteral("duration"));
    const QJsonValue segments = object.value(QStringLiteral("segments"));
    const QJsonValue actionItems = object.value(QStringLiteral("actionItems"));
    // A missing key reads as an undefined value, so these type tests catch absent keys as well as
    // wrong types.
    if (!title.isString() || !createdAt.isDouble() || !duration.isDouble() || !segments.isArray() ||
        !actionItems.isArray())
        return std::nullopt;
    const std::optional<QDateTime> date = OrderedJson::fromReferenceSeconds(createdAt.toDouble());
    if (!date) return std::nullopt;

    // The stored seconds give a UTC date; the local form is the same instant.
    MeetingTranscript transcript{title.toString(), date->toLocalTime(), duration.toDouble(), {}, {}};
    for (const QJsonValue& value : segments.toArray()) {
        if (!value.isObject()) return std::nullopt;
        std::optional<MeetingTranscriptSegment> segment = MeetingTranscriptSegment::fromJson(value.toObject());
        if (!segment) return std::nullopt;
        transcript.segments.append(std::move(*segment));
    }
    for (const QJsonValue& value : actionItems.toArray()) {
        if (!value.isString()) return std::nullopt;
        transcript.actionItems.append(value.toString());
    }
    const QJsonValue stoppedAt = object.value(QStringLiteral("systemAudioStoppedAt"));
    // Absent is fine, but a key that is present with another type, null included, rejects the
    // transcript.
    if (stoppedAt.isDouble())
        transcript.systemAudioStoppedAt = stoppedAt.toDouble();
    else if (!stoppedAt.isUndefined())
        return std::nullopt;
    const QJsonValue lost = object.value(QStringLiteral("lostTrack"));
    if (lost.isString())
        transcript.lostTrack = lost.toString();
    else if (!lost.isUndefined())
        return std::nullopt;
    return transcript;
}

} // namespace tavo

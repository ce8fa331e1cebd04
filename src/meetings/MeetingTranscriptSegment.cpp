/*
 * Creates transcript segments, either by cutting a transcribed chunk into sentences or by reading
 * stored JSON. New segments get a fresh identifier, while reading passes the stored one through,
 * so a row keeps its identity across saving and loading.
 */
#include "meetings/MeetingTranscriptSegment.h"

#include "meetings/OrderedJson.h"

#include <QRegularExpression>

#include <algorithm>

namespace tavo {

// Equality includes the identifier, so two segments built here from the same values still differ.
MeetingTranscriptSegment::MeetingTranscriptSegment(double startTime, double endTime, QString speaker, QString text)
    : MeetingTranscriptSegment(QUuid::createUuid(), startTime, endTime, std::move(speaker), std::move(text)) {}

MeetingTranscriptSegment::MeetingTranscriptSegment(QUuid id, double startTime, double endTime, QString speaker,
                                                   QString text)
    : id(id), startTime(startTime), endTime(endTime), speaker(std::move(speaker)), text(std::move(text)) {}

// "Hi. How are you?" from 10 to 14 seconds becomes two segments, 10 to 12 and 12 to 14. The
// pattern keeps a run of end marks with its sentence, and its second half picks up a last sentence
// that has none.
QList<MeetingTranscriptSegment> MeetingTranscriptSegment::sentenceSegments(double startTime, double endTime,
                                                                           const QString& speaker,
                                                                           const QString& text) {
    // Every full stop ends a sentence, decimals included ("3.5" splits): the engine's chunks
    // carry no markup that would tell a decimal point from a sentence end.
    static const QRegularExpression sentence(QStringLiteral("[^.!?]+[.!?]+|[^.!?]+$"));
    QStringList sentences;
    for (auto it = sentence.globalMatch(text); it.hasNext();) {
        // White space after the last full stop matches as a piece of its own; dropping it keeps
        // "Hi. " at one sentence.
        const QString trimmed = it.next().captured().trimmed();
        if (!trimmed.isEmpty()) sentences.append(trimmed);
    }
    // The text is passed on untrimmed, and empty text still yields one segment.
    if (sentences.size() < 2) return {MeetingTranscriptSegment(startTime, endTime, speaker, text)};

    // At least a millisecond is shared out, so the pieces keep rising times even if the chunk ends
    // at or before its start.
    const double span = std::max(endTime - startTime, 0.001);
    const double count = static_cast<double>(sentences.size());
    QList<MeetingTranscriptSegment> segments;
    segments.reserve(sentences.size());
    for (qsizetype k = 0; k < sentences.size(); ++k) {
        const double index = static_cast<double>(k);
        // Each edge is computed from the chunk's start, not added up. One sentence's end and the
        // next one's start come from the same formula, so they meet without gap or overlap.
        segments.append(MeetingTranscriptSegment(startTime + span * index / count,
                                                 startTime + span * (index + 1) / count, speaker, sentences[k]));
    }
    return segments;
}

QByteArray MeetingTranscriptSegment::toJson() const {
    OrderedJson json;
    json.add("id", OrderedJson::uuid(id));
    json.add("startTime", startTime);
    json.add("endTime", endTime);
    json.add("speaker", speaker);
    json.add("text", text);
    return json.finished();
}

std::optional<MeetingTranscriptSegment> MeetingTranscriptSegment::fromJson(const QJsonObject& object) {
    const QJsonValue id = object.value(QStringLiteral("id"));
    const QJsonValue start = object.value(QStringLiteral("startTime"));
    const QJsonValue end = object.value(QStringLiteral("endTime"));
    const QJsonValue speaker = object.value(QStringLiteral("speaker"));
    const QJsonValue text = object.value(QStringLiteral("text"));
    if (!id.isString() || !start.isDouble() || !end.isDouble() || !speaker.isString() || !text.isString())
        return std::nullopt;
    // The nil identifier is accepted; text that is no identifier rejects the segment.
    const std::optional<QUuid> uuid = OrderedJson::uuidFrom(id.toString());
    if (!uuid) return std::nullopt;
    return MeetingTranscriptSegment(*uuid, start.toDouble(), end.toDouble(), speaker.toString(), text.toString());
}

} // namespace tavo

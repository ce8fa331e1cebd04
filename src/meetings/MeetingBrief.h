#pragma once

#include "meetings/MeetingTranscriptSegment.h"

#include <QList>
#include <QStringList>

namespace tavo {

// The meeting's brief, written on the machine without any language model: fixed English word
// lists, a few scores and word-overlap thresholds over the segments. Every result is a list of
// finished lines; segments are read in start-time order (stable for equal starts).
class MeetingBrief {
public:
    // Commitments and requests, at most 12: "Speaker — text (HH:MM:SS)", or for a request
    // "Assignee — text (requested by Speaker · HH:MM:SS)".
    static QStringList actionItems(const QList<MeetingTranscriptSegment>& segments);
    // The three most telling statements, in time order: "Speaker — text".
    static QStringList summary(const QList<MeetingTranscriptSegment>& segments);
    // Explicit decisions, at most 8: "Speaker — text (HH:MM:SS)".
    static QStringList decisions(const QList<MeetingTranscriptSegment>& segments);
    // The first 8 action items without their attribution and time.
    static QStringList nextSteps(const QStringList& actionItems);
};

} // namespace tavo

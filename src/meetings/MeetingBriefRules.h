#pragma once

#include "meetings/MeetingTranscriptSegment.h"

#include <QList>
#include <QString>

#include <optional>

// The English word-list tests behind the local meeting brief. Texts are compared folded
// (case and accents ignored) or as their normalised words joined with blanks.
namespace tavo::meeting_brief_rules {

// Contains "?" or opens like a question ("do we ...", "how ...").
bool isQuestion(const QString& text);
// Stops on a word that leaves the thought unfinished ("... because my", "... the").
bool isIncompleteAction(const QString& text);
// A commitment ("I'll ...", "we need to ...") or a request ("please ...", "could you ...").
bool isActionCommitment(const QString& text);
// Opens with "please ", "can you ", "could you " or "would you ".
bool isRequest(const QString& text);
// Too short or too vague to stand alone as an action item.
bool needsActionContext(const QString& text);
// Greetings and call logistics that say nothing about the meeting's content.
bool isSummaryFiller(const QString& text);
bool containsSummarySignal(const QString& text);
bool isDecision(const QString& text);

// The same speaker's next substantive segment within 12 seconds of the end of segment `index`.
std::optional<qsizetype> nextContextSegment(qsizetype index, const QList<MeetingTranscriptSegment>& segments);

// Who a request is for: "You" when someone else asks and the microphone's owner took part,
// else the only other participant, else "Other participant".
QString requestAssignee(const QString& requestedBy, const QStringList& participantNames);

} // namespace tavo::meeting_brief_rules

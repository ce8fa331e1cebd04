/*
 * Builds the lines of a meeting brief from transcript segments: action items, a short summary and
 * decisions, each by its own pass over the segments in start time order. A pass cleans the text,
 * filters it by wording rules, folds near repeats together by word overlap and caps the number of
 * lines. The passes use none of each other's results and can run in any order; nextSteps instead
 * takes finished lines in the form actionItems writes.
 */
#include "meetings/MeetingBrief.h"

#include "meetings/MeetingBriefRules.h"
#include "meetings/MeetingText.h"

#include <QRegularExpression>
#include <QSet>

#include <algorithm>

namespace tavo {

using namespace meeting_brief_rules;
using meeting_text::characterCount;
using meeting_text::cleaned;
using meeting_text::normalizedWords;
using meeting_text::timestamp;
using meeting_text::wordOverlap;

namespace {

constexpr qsizetype maximumActionItems = 12;
constexpr double actionDuplicateOverlap = 0.78;
constexpr qsizetype maximumSummaryLines = 3;
constexpr double summaryDuplicateOverlap = 0.68;
constexpr qsizetype maximumDecisions = 8;
constexpr double decisionDuplicateOverlap = 0.76;
constexpr qsizetype maximumNextSteps = 8;

const QString dash = QStringLiteral(" — ");

// Sorts its own copy, so the caller's list keeps its order. Stable: segments with equal keys stay
// in the order they were given.
QList<MeetingTranscriptSegment> startTimeOrder(QList<MeetingTranscriptSegment> segments) {
    std::stable_sort(segments.begin(), segments.end(), [](const auto& a, const auto& b) {
        return meeting_text::orderKey(a.startTime) < meeting_text::orderKey(b.startTime);
    });
    return segments;
}

struct ActionCandidate {
    QString speaker;
    double startTime;
    QString text;
    bool request;
};

struct TimedStatement {
    QString speaker;
    double startTime;
    QString text;
};

struct SummaryCandidate {
    qsizetype index;
    QString speaker;
    QString text;
    int score;
};

// Length counts up to 24 words, so a long ramble cannot outweigh the signals. A 10-word decision
// that opens the meeting scores 10 + 12 + 3 = 25, while a plain 20-word question scores 20 - 12 =
// 8.
int summaryScore(const QString& text, qsizetype wordCount, qsizetype index) {
    int score = static_cast<int>(std::min<qsizetype>(wordCount, 24));
    if (isQuestion(text)) score -= 12;
    if (isDecision(text)) score += 12;
    if (isActionCommitment(text)) score += 5;
    if (containsSummarySignal(text)) score += 7;
    if (index == 0) score += 3;
    return score;
}

} // namespace

QStringList MeetingBrief::actionItems(const QList<MeetingTranscriptSegment>& segments) {
    const QList<MeetingTranscriptSegment> ordered = startTimeOrder(segments);
    // Each speaker once, in order of first speaking; requestAssignee works out from this list whom
    // a request is for.
    QStringList participants;
    for (const MeetingTranscriptSegment& segment : ordered) {
        if (!participants.contains(segment.speaker)) participants.append(segment.speaker);
    }

    QSet<qsizetype> used; // segments already appended to an earlier commitment as its context
    QList<ActionCandidate> candidates;
    for (qsizetype j = 0; j < ordered.size(); ++j) {
        if (used.contains(j)) continue;
        const MeetingTranscriptSegment& segment = ordered[j];
        QString text = cleaned(segment.text);
        if (!isActionCommitment(text)) continue;
        // A commitment that does not stand alone takes in the segment that completes it. That
        // segment is then marked as used, so it does not become an item of its own.
        if (needsActionContext(text)) {
            if (const std::optional<qsizetype> k = nextContextSegment(j, ordered)) {
                text += QLatin1Char(' ') + cleaned(ordered[*k].text);
                used.insert(*k);
            }
        }
        // Tested after the context is joined, so a short opening is judged by its completed text.
        // Three words or fewer are dropped.
        if (normalizedWords(text).size() <= 3 || isIncompleteAction(text)) continue;

        ActionCandidate candidate{segment.speaker, segment.startTime, text, isRequest(text)};
        // Only the same speaker can repeat an item; two people promising the same thing give two
        // lines.
        const auto duplicate = std::find_if(candidates.begin(), candidates.end(), [&](const ActionCandidate& c) {
            return c.speaker == candidate.speaker && wordOverlap(c.text, candidate.text) >= actionDuplicateOverlap;
        });
        if (duplicate == candidates.end())
            candidates.append(std::move(candidate));
        else if (characterCount(duplicate->text) < characterCount(candidate.text))
            *duplicate = std::move(candidate);
    }

    QStringList lines;
    // The cap comes after the merging, so a late, fuller wording can still improve one of the
    // first twelve items.
    for (const ActionCandidate& c : candidates.first(std::min(candidates.size(), maximumActionItems))) {
        if (c.request) {
            // A request is listed under the person asked, and the speaker moves into the brackets
            // as the one who asked.
            lines.append(requestAssignee(c.speaker, participants) + dash + c.text + QStringLiteral(" (requested by ") +
                         c.speaker + QStringLiteral(" · ") + timestamp(c.startTime) + QLatin1Char(')'));
        } else {
            lines.append(c.speaker + dash + c.text + QStringLiteral(" (") + timestamp(c.startTime) + QLatin1Char(')'));
        }
    }
    return lines;
}

QStringList MeetingBrief::summary(const QList<MeetingTranscriptSegment>& segments) {
    const QList<MeetingTranscriptSegment> ordered = startTimeOrder(segments);
    QList<SummaryCandidate> candidates;
    for (qsizetype i = 0; i < ordered.size(); ++i) {
        const QString text = cleaned(ordered[i].text);
        const qsizetype wordCount = normalizedWords(text).size();
        // Fewer than five words say too little for a summary line.
        if (wordCount < 5 || isSummaryFiller(text) || isIncompleteAction(text)) continue;
        candidates.append({i, ordered[i].speaker, text, summaryScore(text, wordCount, i)});
    }
    // Stable, and the candidates are already in index order: equal scores keep it.
    std::stable_sort(candidates.begin(), candidates.end(),
                     [](const SummaryCandidate& a, const SummaryCandidate& b) { return a.score > b.score; });

    QList<SummaryCandidate> accepted;
    for (const SummaryCandidate& candidate : candidates) {
        // Speakers are not compared here, unlike in the other passes: the same point made by two
        // people takes one line. As the best scores come first, the higher scoring wording is the
        // one kept.
        const bool repeats = std::any_of(accepted.begin(), accepted.end(), [&](const SummaryCandidate& a) {
            return wordOverlap(a.text, candidate.text) >= summaryDuplicateOverlap;
        });
        if (repeats) continue;
        accepted.append(candidate);
        if (accepted.size() == maximumSummaryLines) break;
    }
    // Chosen by score, shown in meeting order. Each index occurs once, so this sort needs no
    // stability.
    std::sort(accepted.begin(), accepted.end(),
              [](const SummaryCandidate& a, const SummaryCandidate& b) { return a.index < b.index; });

    QStringList lines;
    for (const SummaryCandidate& candidate : accepted)
        lines.append(candidate.speaker + dash + candidate.text);
    return lines;
}

QStringList MeetingBrief::decisions(const QList<MeetingTranscriptSegment>& segments) {
    QList<TimedStatement> found;
    for (const MeetingTranscriptSegment& segment : startTimeOrder(segments)) {
        const QString text = cleaned(segment.text);
        // A question that mentions a decision has not made one.
        if (!isDecision(text) || isQuestion(text)) continue;
        // The first wording stays even if a later one is longer, unlike with action items, so
        // stopping at the cap below loses no better version of a kept line.
        const bool repeats = std::any_of(found.begin(), found.end(), [&](const TimedStatement& d) {
            return d.speaker == segment.speaker && wordOverlap(d.text, text) >= decisionDuplicateOverlap;
        });
        if (repeats) continue;
        found.append({segment.speaker, segment.startTime, text});
        if (found.size() == maximumDecisions) break;
    }
    QStringList lines;
    for (const TimedStatement& d : found)
        lines.append(d.speaker + dash + d.text + QStringLiteral(" (") + timestamp(d.startTime) + QLatin1Char(')'));
    return lines;
}

QStringList MeetingBrief::nextSteps(const QStringList& actionItems) {
    // Matches the closing time with or without its requester: "Send the report (00:12:05)" becomes
    // "Send the report", and "(requested by Ben · 00:12:05)" goes too. The end anchor leaves a
    // time in brackets earlier in the text alone, and an item without such an ending passes
    // unchanged.
    static const QRegularExpression attribution(
        QStringLiteral("\\s+\\((?:requested by .*? · )?\\d{2}:\\d{2}:\\d{2}\\)$"),
        QRegularExpression::UseUnicodePropertiesOption);
    QStringList steps;
    // At most eight of the up to twelve action items become steps, in the same order. The smaller
    // of the two sizes keeps first() within a shorter or empty list.
    for (const QString& item : actionItems.first(std::min(actionItems.size(), maximumNextSteps))) {
        QString step = item;
        steps.append(step.replace(attribution, QString()));
    }
    return steps;
}

} // namespace tavo

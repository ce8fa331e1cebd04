/*
 * Sorts transcript lines by fixed English phrases, and finds the context or the addressee an
 * action needs. Texts are compared in one of two forms: folded text keeps its punctuation, while
 * joined words are bare words with single blanks between them. Each list is written for the form
 * its test uses; an entry with an apostrophe, for instance, could never match joined words.
 * isActionCommitment combines the request, question and incomplete tests, and nextContextSegment
 * reuses the question test on segments that must already be in start-time order.
 */
#include "meetings/MeetingBriefRules.h"

#include "meetings/MeetingText.h"

#include <QStringList>

#include <algorithm>

namespace tavo::meeting_brief_rules {

using meeting_text::folded;
using meeting_text::joinedWords;
using meeting_text::normalizedWords;

namespace {

// Entries are lower case and compared against folded text; their leading and trailing blanks
// matter ("i will " does not match "I will."). U+2019 is the typographic apostrophe.
const QStringList& questionPrefixes() {
    static const QStringList list{"do i ",     "do we ",    "does ",      "can i ",   "can we ",   "could i ",
                                  "could we ", "should i ", "should we ", "would i ", "would we ", "what ",
                                  "when ",     "where ",    "why ",       "how ",     "is it ",    "are we "};
    return list;
}

// The leading blank demands a whole last word with another before it: "demand" does not end in "
// and".
const QStringList& incompleteEndings() {
    static const QStringList list{" and",  " or",  " but", " because", " because my", " to",
                                  " with", " the", " a",   " my",      " your"};
    return list;
}

// Folded text keeps apostrophes as typed, so each contraction is listed with both the straight and
// the typographic one.
const QStringList& commitmentPhrases() {
    static const QStringList list{"i will ",          "i'll ",           QStringLiteral("i\u2019ll "),
                                  "we will ",         "we'll ",          QStringLiteral("we\u2019ll "),
                                  "i am going to ",   "i'm going to ",   QStringLiteral("i\u2019m going to "),
                                  "we are going to ", "we're going to ", QStringLiteral("we\u2019re going to "),
                                  "i need to ",       "we need to ",     "i have to ",
                                  "we have to ",      "let me ",         "follow up",
                                  "action item",      "to-do",           "todo"};
    return list;
}

const QStringList& requestPrefixes() {
    static const QStringList list{"please ", "can you ", "could you ", "would you "};
    return list;
}

// Joined words split at an apostrophe, so "you're" has to be written "you re" here, and "let's" as
// "let s".
const QStringList& fillerPhrases() {
    static const QStringList list{"thanks everyone", "thank you everyone", "can you hear me",   "i can hear you",
                                  "you are on mute", "you re on mute",     "let s get started", "lets get started",
                                  "good morning",    "good afternoon",     "hello everyone"};
    return list;
}

// Matched inside longer words too: "plan" also accepts "planning".
const QStringList& signalWords() {
    static const QStringList list{"goal",     "purpose", "plan",     "status", "launch",   "deadline", "schedule",
                                  "priority", "problem", "result",   "review", "complete", "ready",    "risk",
                                  "customer", "project", "proposal", "budget", "timeline"};
    return list;
}

const QStringList& decisionPhrases() {
    static const QStringList list{"we decided",        "we've decided",  "we have decided", "the decision is",
                                  "we agreed",         "we've agreed",   "we have agreed",  "we are going with",
                                  "we're going with",  "we will use",    "we'll use",       "let's use",
                                  "we chose",          "we've chosen",   "we have chosen",  "we settled on",
                                  "we've settled on",  "final decision", "is approved",     "was approved",
                                  "has been approved", "is confirmed",   "was confirmed",   "has been confirmed"};
    return list;
}

bool startsWithAny(const QString& text, const QStringList& prefixes) {
    return std::any_of(prefixes.begin(), prefixes.end(), [&](const QString& p) { return text.startsWith(p); });
}

bool endsWithAny(const QString& text, const QStringList& suffixes) {
    return std::any_of(suffixes.begin(), suffixes.end(), [&](const QString& s) { return text.endsWith(s); });
}

bool containsAny(const QString& text, const QStringList& phrases) {
    return std::any_of(phrases.begin(), phrases.end(), [&](const QString& p) { return text.contains(p); });
}

} // namespace

// Works without a question mark as well: "What's next" becomes "what s next", which starts with
// "what ".
bool isQuestion(const QString& text) {
    return text.contains(QLatin1Char('?')) || startsWithAny(joinedWords(text), questionPrefixes());
}

bool isIncompleteAction(const QString& text) { return endsWithAny(joinedWords(text), incompleteEndings()); }

// Trimmed because a leading blank in the segment would defeat the prefix test.
bool isRequest(const QString& text) { return startsWithAny(folded(text).trimmed(), requestPrefixes()); }

bool isActionCommitment(const QString& text) {
    // A request is an action even though it is worded as a question.
    const bool request = isRequest(text);
    if (!request && isQuestion(text)) return false;
    // Applies to requests too: "Can you send it to" is dropped although it opens like one.
    if (isIncompleteAction(text)) return false;
    return containsAny(folded(text), commitmentPhrases()) || request;
}

bool needsActionContext(const QString& text) {
    const QString joined = joinedWords(text);
    return normalizedWords(text).size() < 5 || joined.endsWith(QStringLiteral(" continue")) ||
           joined.contains(QStringLiteral("put some together"));
}

bool isSummaryFiller(const QString& text) {
    const QString joined = joinedWords(text);
    return std::any_of(fillerPhrases().begin(), fillerPhrases().end(), [&](const QString& phrase) {
        // The added blank keeps the match on whole words: "good morning all" is filler, "good
        // mornings" is not.
        return joined == phrase || joined.startsWith(phrase + QLatin1Char(' '));
    });
}

bool containsSummarySignal(const QString& text) { return containsAny(joinedWords(text), signalWords()); }

bool isDecision(const QString& text) {
    // The typographic apostrophe is made straight first, so the decision list needs only one
    // spelling of each contraction.
    return containsAny(folded(text).replace(QChar(0x2019), QLatin1Char('\'')), decisionPhrases());
}

// The index must be valid, as it is used unchecked.
std::optional<qsizetype> nextContextSegment(qsizetype index, const QList<MeetingTranscriptSegment>& segments) {
    constexpr double contextWindow = 12; // seconds after the segment's end
    const MeetingTranscriptSegment& anchor = segments[index];
    for (qsizetype k = index + 1; k < segments.size(); ++k) {
        const MeetingTranscriptSegment& candidate = segments[k];
        // Ends the whole search, whoever is speaking, which is right only while start times
        // ascend. With an anchor ending at 40 s, a start at 52 s still qualifies and one at 53 s
        // stops the loop.
        if (candidate.startTime > anchor.endTime + contextWindow) return std::nullopt;
        if (candidate.speaker != anchor.speaker) continue;
        // Questions and one- or two-word replies are passed over, not taken as the end, so a later
        // segment in the window can still serve.
        if (isQuestion(candidate.text) || normalizedWords(candidate.text).size() < 3) continue;
        return k;
    }
    return std::nullopt;
}

QString requestAssignee(const QString& requestedBy, const QStringList& participantNames) {
    const QString microphoneSpeaker = QStringLiteral("You");
    if (requestedBy != microphoneSpeaker && participantNames.contains(microphoneSpeaker)) return microphoneSpeaker;
    QStringList others;
    for (const QString& name : participantNames) {
        // Repeated names are dropped so that the size counts distinct people; a single other
        // participant listed twice is still named.
        if (name != requestedBy && !others.contains(name)) others.append(name);
    }
    return others.size() == 1 ? others.first() : QStringLiteral("Other participant");
}

} // namespace tavo::meeting_brief_rules

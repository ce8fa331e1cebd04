#pragma once

#include "meetings/MeetingBrief.h"
#include "meetings/MeetingTranscript.h"

#include <QLocale>

#include <gtest/gtest.h>

namespace tavo::test {

// The brief's word lists are English and compared after locale-aware folding; pin the locale
// so a Turkish or other environment does not change what "I" folds to.
class MeetingTest : public ::testing::Test {
protected:
    void SetUp() override { QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates)); }
};

inline MeetingTranscriptSegment segment(double start, double end, const char* speaker, const char* text) {
    return MeetingTranscriptSegment(start, end, QString::fromUtf8(speaker), QString::fromUtf8(text));
}

inline QStringList texts(const QList<MeetingTranscriptSegment>& segments) {
    QStringList result;
    for (const MeetingTranscriptSegment& s : segments)
        result.append(s.text);
    return result;
}

// A call in which the microphone ("You") commits and the remote side asks.
inline QList<MeetingTranscriptSegment> planningSegments() {
    return {segment(0, 5, "You", "I will send the proposal."),
            segment(6, 12, "Speaker 1", "Please schedule the review.")};
}

// Both tracks of a recorded call, in the order the tracks deliver them; the microphone also
// picked up the remote question at 77 s.
inline QList<MeetingTranscriptSegment> echoSegments() {
    return {segment(77, 81, "Speaker 1", "Do we just need to wait?"),
            segment(77, 81, "You", "Do we just need to wait?"),
            segment(385, 389, "You", "I'll continue."),
            segment(390, 399, "You", "Continue planning, organizing structurally what we want."),
            segment(465, 470, "Speaker 1", "It's something I need to figure out because my"),
            segment(576, 577, "You", "I'll definitely put some together for you."),
            segment(577, 579, "You", "I'll send you a few examples."),
            segment(610, 614, "Speaker 1", "Could you email me the final options?")};
}

inline QList<MeetingTranscriptSegment> launchSegments() {
    return {segment(0, 6, "You", "The purpose today is to finalize the September launch plan."),
            segment(7, 14, "Guest", "We agreed to launch on September fifteenth and use the final blue artwork."),
            segment(15, 22, "You", "I will send the approved artwork to the web team tomorrow."),
            segment(23, 30, "Guest", "Could you schedule the final review with the design team?"),
            segment(31, 38, "You", "The release checklist is otherwise complete.")};
}

// Built the way the engine builds one: action items derived from the segments.
inline MeetingTranscript transcriptOf(const char* title, double duration, QList<MeetingTranscriptSegment> segments) {
    const QStringList items = MeetingBrief::actionItems(segments);
    return MeetingTranscript{QString::fromUtf8(title), QDateTime(QDate(2025, 9, 15), QTime(15, 4)), duration,
                             std::move(segments), items};
}

} // namespace tavo::test

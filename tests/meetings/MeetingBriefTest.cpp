/*
 * Feeds short meetings to the brief and compares the resulting lines word for word, so dashes,
 * spacing and timestamps are part of what is checked. Segments with a speaker and times go into
 * the summary, the decisions and the action items, which are called independently of one another.
 * Next steps are different: they take the finished action-item lines, so those have to be made
 * first. The cases cover which sentences are picked, who is named for them, how repeats merge and
 * where the lists are cut.
 */
#include "MeetingFixtures.h"

#include <QLocale>

using namespace tavo;
using tavo::test::MeetingTest;
using tavo::test::segment;

namespace {

using MeetingBriefTest = MeetingTest;

// The literals hold UTF-8 characters such as the long dash, the curly apostrophe and the middle
// dot, which fromUtf8 turns into single characters for the comparison.
QString str(const char* text) { return QString::fromUtf8(text); }

TEST_F(MeetingBriefTest, ActionItemsTakeContextSkipQuestionsAndUnfinishedThoughts) {
    const auto items = MeetingBrief::actionItems(
        MeetingTranscript::deduplicatingSourceOverlap(test::echoSegments(), QStringLiteral("You")));
    // "I'll continue." is too vague alone and takes the next statement of the same speaker;
    // "put some together" takes "I'll send you a few examples.", which yields no item of its own.
    EXPECT_EQ(
        items,
        (QStringList{str("You — I'll continue. Continue planning, organizing structurally what we want. (00:06:25)"),
                     str("You — I'll definitely put some together for you. I'll send you a few examples. (00:09:36)"),
                     str("You — Could you email me the final options? (requested by Speaker 1 · 00:10:10)")}));
}

TEST_F(MeetingBriefTest, WhichSentencesBecomeActionItems) {
    struct Row {
        const char* text;
        const char* item; // nullptr: no action item
    };
    const Row rows[] = {
        {"I will.", nullptr}, // "i will " needs the blank after "will"
        {"I will send it.", "You — I will send it. (00:00:00)"},
        {"I WILL SEND THE DECK TOMORROW.", "You — I WILL SEND THE DECK TOMORROW. (00:00:00)"},
        {"I’ll send the final artwork this afternoon.", "You — I’ll send the final artwork this afternoon. (00:00:00)"},
        {"We should   follow up\nwith finance next week.",
         "You — We should follow up with finance next week. (00:00:00)"},
        {"Please send it.", nullptr}, // three words, nothing to complete it with
        {"Please send the report.", "Speaker 1 — Please send the report. (requested by You · 00:00:00)"},
        {"Could you check the numbers?", "Speaker 1 — Could you check the numbers? (requested by You · 00:00:00)"},
        {"Should we ship it, I will check?", nullptr},
        {"What if I will send it myself", nullptr},
        {"I need to talk to the team and", nullptr},
        {"It's something I need to figure out because my", nullptr},
        {"The deck looks great to everyone here.", nullptr},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.text);
        // The other speaker's segment gives a request someone to go to: "Please send the report."
        // said by You becomes an item of Speaker 1. Its own text yields no item and does not
        // complete a short sentence of You.
        const QList<MeetingTranscriptSegment> segments{segment(0, 4, "You", row.text),
                                                       segment(100, 101, "Speaker 1", "Okay.")};
        const QStringList expected = row.item ? QStringList{str(row.item)} : QStringList{};
        EXPECT_EQ(MeetingBrief::actionItems(segments), expected);
    }
}

// The word lists are English: a Turkish locale, whose lower-case "I" is the dotless "ı", must
// not hide "I will …" from them.
TEST_F(MeetingBriefTest, TheUsersLocaleDoesNotChangeHowTheWordListsMatch) {
    const QLocale before;
    QLocale::setDefault(QLocale(QLocale::Turkish, QLocale::Turkey));
    const QStringList items = MeetingBrief::actionItems(
        {segment(0, 4, "You", "I will send the proposal."), segment(100, 101, "Speaker 1", "Okay.")});
    // The default locale belongs to the whole process, so it is put back before the result is
    // checked and later tests run as usual.
    QLocale::setDefault(before);
    EXPECT_EQ(items, QStringList{str("You — I will send the proposal. (00:00:00)")});
}

TEST_F(MeetingBriefTest, RequestsGoToTheOtherSide) {
    struct Row {
        const char* requester;
        QStringList others;
        const char* assignee;
    };
    // A single other speaker gets the request by name. With several, You is chosen if among them;
    // otherwise the general "Other participant" is used, as it is when nobody else spoke.
    const Row rows[] = {
        {"You", {"Speaker 1", "Speaker 2"}, "Other participant"},
        {"You", {"Speaker 1"}, "Speaker 1"},
        {"You", {}, "Other participant"},
        {"Speaker 1", {"Speaker 2"}, "Speaker 2"},
        {"Speaker 1", {"You", "Speaker 2"}, "You"},
        {"Speaker 1", {"Speaker 2", "Speaker 3"}, "Other participant"},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.requester);
        QList<MeetingTranscriptSegment> segments{segment(60, 64, row.requester, "Could you send the budget numbers?")};
        // The others speak at second 0, before the request at second 60, so the assignee comes
        // from who takes part in the meeting and not from who speaks next in time.
        for (const QString& other : row.others)
            segments.append(MeetingTranscriptSegment(0, 1, other, "Okay."));
        EXPECT_EQ(MeetingBrief::actionItems(segments),
                  QStringList{str(row.assignee) + str(" — Could you send the budget numbers? (requested by ") +
                              str(row.requester) + str(" · 00:01:00)")});
    }
}

TEST_F(MeetingBriefTest, OneSpeakersRepeatedCommitmentKeepsTheLongerWording) {
    const char* shorter = "I will send the final budget to the team.";
    const char* longer = "I will send the final budget to the whole team today.";
    // The longer sentence survives in either order and brings its own time with it: 00:00:50 when
    // it comes second, 00:00:10 in the next check when it comes first.
    EXPECT_EQ(MeetingBrief::actionItems({segment(10, 14, "You", shorter), segment(50, 55, "You", longer)}),
              QStringList{str("You — I will send the final budget to the whole team today. (00:00:50)")});
    EXPECT_EQ(MeetingBrief::actionItems({segment(10, 14, "You", longer), segment(50, 55, "You", shorter)}),
              QStringList{str("You — I will send the final budget to the whole team today. (00:00:10)")});
    // The same two sentences from different speakers are two commitments, so both stay.
    EXPECT_EQ(MeetingBrief::actionItems({segment(10, 14, "You", shorter), segment(50, 55, "Speaker 1", longer)}).size(),
              2);
}

TEST_F(MeetingBriefTest, AtMostTwelveActionItemsAndEightNextSteps) {
    QList<MeetingTranscriptSegment> segments;
    for (int k = 1; k <= 13; ++k) {
        // The number appears in four words, since arg() replaces each %1, which keeps the thirteen
        // sentences different enough not to be merged as repeats.
        const QString text = QStringLiteral("I will finish part%1 and piece%1 of report%1 today%1.").arg(k);
        segments.append(MeetingTranscriptSegment(k * 60.0, k * 60.0 + 5, QStringLiteral("You"), text));
    }
    const QStringList items = MeetingBrief::actionItems(segments);
    ASSERT_EQ(items.size(), 12);
    // Item 12 sits at 12 * 60 = 720 seconds, hence 00:12:00. The thirteenth is the one dropped, so
    // the cut takes the latest.
    EXPECT_EQ(items.last(), str("You — I will finish part12 and piece12 of report12 today12. (00:12:00)"));
    const QStringList steps = MeetingBrief::nextSteps(items);
    ASSERT_EQ(steps.size(), 8);
    EXPECT_EQ(steps.first(), str("You — I will finish part1 and piece1 of report1 today1."));
}

TEST_F(MeetingBriefTest, NextStepsLoseOnlyTheTrailingAttribution) {
    // The bracket goes if it closes the line and ends in a time. "(today). (01:02:05)" loses the
    // second pair but keeps "(today).", and the last line stays whole because its bracket and its
    // 10:00:00 stand in the middle.
    const QStringList items{str("You — Please schedule the review. (requested by Speaker 1 · 00:00:06)"),
                            str("Guest — I will send it (today). (01:02:05)"),
                            str("Guest — Ask (the team) about 10:00:00 slots")};
    EXPECT_EQ(MeetingBrief::nextSteps(items),
              (QStringList{str("You — Please schedule the review."), str("Guest — I will send it (today)."),
                           str("Guest — Ask (the team) about 10:00:00 slots")}));
    EXPECT_TRUE(MeetingBrief::nextSteps({}).isEmpty());
}

TEST_F(MeetingBriefTest, LaunchMeetingBrief) {
    // The score picks the lines but does not order them: the second statement has the highest, 32,
    // and is still listed after the 20 that was said before it. The 13 and the 10 fall outside the
    // three.
    const auto segments = test::launchSegments();
    // Scores 20, 32, 16, 10 and 13: the first three statements, in time order.
    EXPECT_EQ(MeetingBrief::summary(segments),
              (QStringList{str("You — The purpose today is to finalize the September launch plan."),
                           str("Guest — We agreed to launch on September fifteenth and use the final blue artwork."),
                           str("You — I will send the approved artwork to the web team tomorrow.")}));
    EXPECT_EQ(MeetingBrief::decisions(segments),
              QStringList{str("Guest — We agreed to launch on September fifteenth and use the final blue artwork. "
                              "(00:00:07)")});
    const QStringList items = MeetingBrief::actionItems(segments);
    EXPECT_EQ(items, (QStringList{str("You — I will send the approved artwork to the web team tomorrow. (00:00:15)"),
                                  str("You — Could you schedule the final review with the design team? (requested by "
                                      "Guest · 00:00:23)")}));
    EXPECT_EQ(MeetingBrief::nextSteps(items),
              (QStringList{str("You — I will send the approved artwork to the web team tomorrow."),
                           str("You — Could you schedule the final review with the design team?")}));
}

TEST_F(MeetingBriefTest, SummarySkipsFillerShortLinesQuestionsAndNearRepeats) {
    // After its deduction the question is worth 16 - 12 = 4, less than the 8 of the marketing
    // line, so it gets no place. The 14 would rank second but repeats the 17, and dropping it is
    // what lets the line worth 8 in.
    const QList<MeetingTranscriptSegment> segments{
        segment(0, 3, "You", "Thanks everyone for joining today."),
        segment(4, 6, "Guest", "Sounds good to me."),
        segment(7, 9, "Guest", "Good morning, the budget review is today."),
        segment(10, 15, "Guest", "The customer problem is the payment timeline for the project."), // 17
        segment(16, 20, "You", "The customer problem is the payment timeline."),                   // 14, a repeat
        segment(21, 25, "You", "Is the risk of missing the deadline real here?"),                  // 16 - 12
        segment(26, 30, "Guest", "Marketing copy is drafted for the landing page."),               // 8
        segment(31, 35, "You", "Lunch options for the team offsite were discussed briefly."),      // 9
    };
    EXPECT_EQ(MeetingBrief::summary(segments),
              (QStringList{str("Guest — The customer problem is the payment timeline for the project."),
                           str("Guest — Marketing copy is drafted for the landing page."),
                           str("You — Lunch options for the team offsite were discussed briefly.")}));
    EXPECT_TRUE(MeetingBrief::summary({}).isEmpty());
    EXPECT_TRUE(MeetingBrief::summary({segment(0, 3, "You", "Thanks everyone for joining today.")}).isEmpty());
}

TEST_F(MeetingBriefTest, DecisionsAreStatementsNotQuestionsNorRepeats) {
    // Repeats are judged per speaker: the second statement by You goes, though it opens with
    // "Again" and has a straight apostrophe where the first has a curly one, while Guest's "Yes,
    // we've decided" stays. The question in between gives nothing.
    const QList<MeetingTranscriptSegment> segments{
        segment(0, 3, "You", "We’ve decided to ship on Monday."),
        segment(4, 6, "Guest", "Have we decided to ship on Monday?"),
        segment(7, 9, "You", "Again, we've decided to ship on Monday."),
        segment(10, 12, "Guest", "Yes, we've decided to ship on Monday."),
        segment(13, 15, "Guest", "The vendor contract was approved yesterday."),
    };
    EXPECT_EQ(MeetingBrief::decisions(segments),
              (QStringList{str("You — We’ve decided to ship on Monday. (00:00:00)"),
                           str("Guest — Yes, we've decided to ship on Monday. (00:00:10)"),
                           str("Guest — The vendor contract was approved yesterday. (00:00:13)")}));

    QList<MeetingTranscriptSegment> many;
    for (int k = 0; k < 10; ++k)
        many.append(MeetingTranscriptSegment(k, k + 1, QStringLiteral("You"),
                                             QStringLiteral("We agreed on option%1 for area%1.").arg(k)));
    // The ten agreements differ in their numbers and so do not merge; the list is cut at eight.
    EXPECT_EQ(MeetingBrief::decisions(many).size(), 8);
}

} // namespace

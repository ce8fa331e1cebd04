/*
 * Checks how a chunk of recognised speech is cut into sentence segments. sentenceSegments() takes
 * the chunk's start, end, speaker and text, cuts the text after its terminators and shares the
 * time out equally, whatever the length of the sentences. A chunk that yields fewer than two
 * sentences stays one segment with its text and times as given. The tests look at the text first,
 * then the times, then chunks without a usable length.
 */
#include "MeetingFixtures.h"

#include <QSet>

using namespace tavo;
using tavo::test::MeetingTest;

namespace {

using SentenceSegmentsTest = MeetingTest;

TEST_F(SentenceSegmentsTest, CutsAChunkAtEveryTerminator) {
    struct Row {
        const char* text;
        QStringList sentences; // empty: the chunk stays one segment, text untouched
    };
    // Trace of the decimal case: the cut after "3." leaves "5 million." as a second sentence. A
    // run such as "..." or "?!" ends a sentence once, not once for each mark.
    const Row rows[] = {
        {"First person speaking. Second person answering!", {"First person speaking.", "Second person answering!"}},
        {"Wait... what?!", {"Wait...", "what?!"}},
        // Every full stop ends a sentence, a decimal point included.
        {"It costs 3.5 million.", {"It costs 3.", "5 million."}},
        {"One. Two.\nThree", {"One.", "Two.", "Three"}},
        {"  Hello there  ", {}},
        {"...Hello", {}}, // leading terminators match nothing and vanish
        {"Just one sentence.   ", {}},
        {"", {}},
    };
    for (const Row& row : rows) {
        const QString text = QString::fromUtf8(row.text);
        SCOPED_TRACE(row.text);
        const auto segments = MeetingTranscriptSegment::sentenceSegments(30, 60, QStringLiteral("Speaker 1"), text);
        // An uncut chunk keeps its text exactly, spaces around it included, while cut sentences
        // come out trimmed.
        if (row.sentences.isEmpty()) {
            ASSERT_EQ(segments.size(), 1);
            EXPECT_EQ(segments[0].text, text);
            EXPECT_EQ(segments[0].startTime, 30);
            EXPECT_EQ(segments[0].endTime, 60);
        } else {
            EXPECT_EQ(test::texts(segments), row.sentences);
        }
        for (const auto& s : segments)
            EXPECT_EQ(s.speaker, QStringLiteral("Speaker 1"));
    }
}

TEST_F(SentenceSegmentsTest, SharesTheChunkTimeEquallyAndContiguously) {
    const auto segments = MeetingTranscriptSegment::sentenceSegments(
        0, 12, QStringLiteral("Speaker 1"), QStringLiteral("First person speaking. Second person answering!"));
    ASSERT_EQ(segments.size(), 2);
    EXPECT_EQ(segments[0].startTime, 0);
    EXPECT_EQ(segments[0].endTime, 6);
    EXPECT_EQ(segments[1].startTime, 6);
    EXPECT_EQ(segments[1].endTime, 12);
    EXPECT_NE(segments[0].id, segments[1].id);

    // Unequal lengths still get equal shares; one ends exactly where the next starts.
    const auto uneven = MeetingTranscriptSegment::sentenceSegments(
        1.5, 31.5, QStringLiteral("You"),
        QStringLiteral("Hi. This sentence is a great deal longer than the first. Ok."));
    // The 30 seconds split into three shares of 10, so the starts are 1.5, 11.5 and 21.5.
    ASSERT_EQ(uneven.size(), 3);
    for (qsizetype k = 0; k < uneven.size(); ++k) {
        EXPECT_DOUBLE_EQ(uneven[k].startTime, 1.5 + 10.0 * static_cast<double>(k));
        if (k > 0) {
            // Compared exactly, since even a rounding difference would leave a tiny gap or overlap
            // between neighbours.
            EXPECT_EQ(uneven[k].startTime, uneven[k - 1].endTime);
        }
    }
    EXPECT_EQ(uneven.last().endTime, 31.5);
}

TEST_F(SentenceSegmentsTest, AZeroOrNegativeSpanGetsAMillisecond) {
    // An end at or before the start is replaced by a span of 0.001 seconds, so the segments still
    // have rising times.
    for (double end : {10.0, 4.0}) {
        const auto segments = MeetingTranscriptSegment::sentenceSegments(10, end, QStringLiteral("You"),
                                                                         QStringLiteral("One. Two. Three."));
        ASSERT_EQ(segments.size(), 3);
        EXPECT_EQ(segments[0].startTime, 10);
        // The comparison is exact, so the code must multiply the span by the index before dividing
        // by the count; another order could round differently.
        EXPECT_EQ(segments[1].startTime, 10 + 0.001 * 1 / 3);
        EXPECT_EQ(segments[2].startTime, 10 + 0.001 * 2 / 3);
        EXPECT_EQ(segments[2].endTime, 10 + 0.001 * 3 / 3);
        QSet<QUuid> ids;
        for (const auto& s : segments)
            ids.insert(s.id);
        // Three different ids are needed because rows are later picked by id; a shared one would
        // make an edit hit several rows.
        EXPECT_EQ(ids.size(), 3);
    }
}

} // namespace

/*
 * Feeds hand-built transcripts to MeetingTranscript::deduplicatingSourceOverlap and checks which
 * microphone segments it removes as copies of remote speech, and in what order the rest come back.
 * Each test passes a segment list and the microphone's speaker label, then compares the returned
 * list by start and speaker, by text or by id. The table test pins both sides of each time and
 * wording limit, so a changed threshold shows up as one named row. The remaining tests cover input
 * with no microphone segments, input with nothing but those, ties, and an empty list.
 */
#include "MeetingFixtures.h"

using namespace tavo;
using tavo::test::MeetingTest;
using tavo::test::segment;

namespace {

using SourceOverlapTest = MeetingTest;

const QString you = QStringLiteral("You");

// Start and speaker go on one line, so a single comparison covers both which segments survive and
// their order. QString::number prints 77.0 as "77", which is why the expected strings have no
// decimals.
QStringList describe(const QList<MeetingTranscriptSegment>& segments) {
    QStringList lines;
    for (const auto& s : segments)
        lines.append(QString::number(s.startTime) + QLatin1Char(' ') + s.speaker);
    return lines;
}

TEST_F(SourceOverlapTest, DropsTheMicrophoneCopyOfARemoteQuestion) {
    const auto result = MeetingTranscript::deduplicatingSourceOverlap(test::echoSegments(), you);
    // The two 77 s segments tie on time; "Speaker 1" sorts before "You" and is the one kept.
    // The microphone's 576 and 577 s segments stay: the nearest remote one starts 34 and 33 s later.
    EXPECT_EQ(describe(result), (QStringList{"77 Speaker 1", "385 You", "390 You", "465 Speaker 1", "576 You",
                                             "577 You", "610 Speaker 1"}));
    // describe() leaves the text out, so the wording of the surviving 77 s segment is checked
    // separately.
    EXPECT_EQ(result.first().text, QStringLiteral("Do we just need to wait?"));
}

// Both limits include their edge: 3 s for a short exact repeat, 32 s for longer contained speech.
// The gap runs from start to start: the remote segment at 67 to 75 s ends only 25 s before the
// microphone's 100 s, yet it is 33 s away and no longer counts.
TEST_F(SourceOverlapTest, EchoWindowBoundaries) {
    struct Row {
        const char* note;
        const char* microphone;
        double microphoneStart;
        QList<MeetingTranscriptSegment> remote;
        bool dropped;
    };
    // Seven words make six neighbouring pairs. Putting "new" before "build" breaks only "the
    // build", leaving five of six, which still counts as an echo; "new version" also breaks "build
    // on", and four of six does not.
    const char* shipIt = "we should ship the build on friday";
    const char* shipItLonger = "so we should ship the build on friday morning";
    const Row rows[] = {
        {"exact repeat 2.5 s later", "Yes.", 10, {segment(12.5, 13, "Speaker 1", "Yes.")}, true},
        {"exact repeat 3 s later", "Yes.", 10, {segment(13, 14, "Speaker 1", "yes")}, true},
        {"exact repeat 3 s earlier", "Yes.", 10, {segment(7, 8, "Speaker 1", "Yes!")}, true},
        {"short repeat 4 s later", "Yes.", 10, {segment(14, 15, "Speaker 1", "Yes.")}, false},
        {"short reply inside longer speech",
         "Okay sure.",
         10,
         {segment(11, 15, "Speaker 1", "okay sure thing")},
         false},
        {"contained, 32 s later", shipIt, 100, {segment(132, 140, "Speaker 1", shipItLonger)}, true},
        {"contained, 32 s earlier", shipIt, 100, {segment(68, 75, "Speaker 1", shipItLonger)}, true},
        {"contained, 33 s later", shipIt, 100, {segment(133, 140, "Speaker 1", shipItLonger)}, false},
        {"contained, 33 s earlier", shipIt, 100, {segment(67, 75, "Speaker 1", shipItLonger)}, false},
        {"contained across two remote segments",
         "ship the build on friday",
         100,
         {segment(95, 99, "Speaker 1", "We should ship the"),
          segment(99, 104, "Speaker 2", "build on Friday, morning.")},
         true},
        {"five of six word pairs heard",
         shipIt,
         100,
         {segment(101, 105, "Speaker 1", "we should ship the new build on friday")},
         true},
        {"four of six word pairs heard",
         shipIt,
         100,
         {segment(101, 105, "Speaker 1", "we should ship the new version on friday")},
         false},
        {"same words, accents and case aside",
         "Émile will RÉSUMÉ the deck review.",
         100,
         {segment(110, 115, "Speaker 1", "emile will resume the deck review tomorrow")},
         true},
        {"own words, nothing heard alike",
         "I think the numbers look right to me.",
         100,
         {segment(101, 105, "Speaker 1", "Can everyone see my screen now?")},
         false},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.note);
        // The microphone segment goes last even where it starts first, as with 100 s against 132
        // s, so the rows don't rely on sorted input.
        QList<MeetingTranscriptSegment> all = row.remote;
        all.append(segment(row.microphoneStart, row.microphoneStart + 4, "You", row.microphone));
        const auto result = MeetingTranscript::deduplicatingSourceOverlap(all, you);
        EXPECT_EQ(result.size(), row.dropped ? all.size() - 1 : all.size());
        // The count alone would also be right if a remote segment had vanished instead of the
        // microphone's, so each remote id is looked up as well.
        for (const auto& remote : row.remote) {
            EXPECT_TRUE(std::any_of(result.begin(), result.end(), [&](const auto& s) { return s.id == remote.id; }));
        }
    }
}

// The same words at the same moment would count as an echo, but neither segment carries the
// microphone's label, so both stay.
TEST_F(SourceOverlapTest, OnlyTheMicrophoneSpeakerIsEverDropped) {
    const QList<MeetingTranscriptSegment> remoteOnly{segment(5, 6, "Speaker 1", "Let us review the launch plan."),
                                                     segment(5, 6, "Speaker 2", "Let us review the launch plan.")};
    EXPECT_EQ(MeetingTranscript::deduplicatingSourceOverlap(remoteOnly, you).size(), 2);
}

// "First." and "Second." share start and speaker, so only a stable sort keeps them in input order.
// Texts are compared here because describe() would print "10 You" for both.
TEST_F(SourceOverlapTest, SortsByStartThenSpeakerKeepingInputOrderOnTies) {
    const QList<MeetingTranscriptSegment> microphoneOnly{
        segment(30, 31, "You", "Third."), segment(10, 11, "You", "First."), segment(10, 12, "You", "Second."),
        segment(20, 21, "You", "Yes.")};
    EXPECT_EQ(test::texts(MeetingTranscript::deduplicatingSourceOverlap(microphoneOnly, you)),
              (QStringList{"First.", "Second.", "Yes.", "Third."}));

    const QList<MeetingTranscriptSegment> mixed{segment(4, 5, "You", "Mine."), segment(4, 5, "Guest", "Theirs."),
                                                segment(1, 2, "Speaker 2", "Early.")};
    EXPECT_EQ(describe(MeetingTranscript::deduplicatingSourceOverlap(mixed, you)),
              (QStringList{"1 Speaker 2", "4 Guest", "4 You"}));
    EXPECT_TRUE(MeetingTranscript::deduplicatingSourceOverlap({}, you).isEmpty());
}

} // namespace

/*
 * Checks how a meeting transcript is edited, exported and stored. Renaming and assigning return a
 * changed copy, and the tests compare that copy with the original to see which parts moved and
 * which stayed. Action items are derived from the segments, so a change of speaker has to reach
 * them and the markdown, SRT and VTT text too. The JSON tests compare raw bytes for the written
 * form, then read the JSON back and expect an equal transcript or, for bad input, no value. Two
 * optional notes about missing audio must survive both edits and storage.
 */
#include "MeetingFixtures.h"
#include "meetings/MeetingAudioCapture.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QTimeZone>

using namespace tavo;
using tavo::test::MeetingTest;
using tavo::test::segment;

namespace {

using MeetingTranscriptTest = MeetingTest;

// Reads the literal as UTF-8, needed for the texts with "é" or a long dash.
QString str(const char* text) { return QString::fromUtf8(text); }

// Collects the ids of the rows with exactly this label. assigningSpeaker() picks its rows by id,
// not by position or name.
QSet<QUuid> idsOf(const MeetingTranscript& t, const QString& speaker) {
    QSet<QUuid> ids;
    for (const auto& s : t.segments) {
        if (s.speaker == speaker) ids.insert(s.id);
    }
    return ids;
}

TEST_F(MeetingTranscriptTest, RenamingReachesEveryExportAndAttribution) {
    const MeetingTranscript planning = test::transcriptOf("Planning", 12, test::planningSegments());
    // The padded name checks trimming: "  Guest\n" must appear as "Guest" in each export below.
    const MeetingTranscript renamed =
        planning.renamingSpeaker(QStringLiteral("Speaker 1"), QStringLiteral("  Guest\n"));

    EXPECT_FALSE(renamed.markdown().contains(QStringLiteral("Speaker 1")));
    EXPECT_TRUE(renamed.markdown().contains(str("(requested by Guest · 00:00:06)")));
    EXPECT_TRUE(renamed.srt().contains(QStringLiteral("Guest:")));
    EXPECT_TRUE(renamed.vtt().contains(QStringLiteral("<v Guest>")));
    EXPECT_EQ(renamed.speakerNames(), (QStringList{"You", "Guest"}));
    ASSERT_EQ(renamed.segments.size(), 2);
    // A rename may touch only the speaker. The ids must stay the same, as sets of ids made before
    // the rename would otherwise no longer match any row.
    for (qsizetype i = 0; i < 2; ++i) {
        EXPECT_EQ(renamed.segments[i].id, planning.segments[i].id);
        EXPECT_EQ(renamed.segments[i].text, planning.segments[i].text);
        EXPECT_EQ(renamed.segments[i].startTime, planning.segments[i].startTime);
    }
    EXPECT_EQ(renamed.title, planning.title);
    EXPECT_EQ(renamed.createdAt, planning.createdAt);
    EXPECT_EQ(renamed.duration, planning.duration);

    // Without "You" among the speakers, the request goes to the one other participant.
    const MeetingTranscript assigned =
        renamed.assigningSpeaker(QStringLiteral("Speaker 3"), idsOf(renamed, QStringLiteral("You")));
    EXPECT_EQ(assigned.speakerNames(), (QStringList{"Speaker 3", "Guest"}));
    // The second row is spoken by Guest at 6 seconds and asks for something. The only other
    // speaker is Speaker 3, so that name stands in front as the one to do it and Guest as the one
    // who asked. Both lines come from the rows anew after the assignment.
    EXPECT_EQ(assigned.actionItems,
              (QStringList{str("Speaker 3 — I will send the proposal. (00:00:00)"),
                           str("Speaker 3 — Please schedule the review. (requested by Guest · 00:00:06)")}));
}

TEST_F(MeetingTranscriptTest, BlankRenamesAndUnknownLabels) {
    MeetingTranscript planning = test::transcriptOf("Planning", 12, test::planningSegments());
    // An item that cannot come from the rows. It tells an untouched copy, which still has it, from
    // one whose action items were derived again.
    planning.actionItems = {QStringLiteral("stale")};
    for (const char* blank : {"", "  ", " \n\t"})
        EXPECT_EQ(planning.renamingSpeaker(QStringLiteral("Speaker 1"), str(blank)), planning) << blank;

    // A label nobody carries changes no segment, but the action items are derived afresh.
    const MeetingTranscript same = planning.renamingSpeaker(QStringLiteral("Nobody"), QStringLiteral("Guest"));
    EXPECT_EQ(same.segments, planning.segments);
    EXPECT_EQ(same.actionItems, MeetingBrief::actionItems(planning.segments));
}

TEST_F(MeetingTranscriptTest, AssigningTakesTheNameAsPassedAndIgnoresUnknownRows) {
    const MeetingTranscript planning = test::transcriptOf("Planning", 12, test::planningSegments());
    // The random id belongs to no row and must be passed over without an error.
    const QSet<QUuid> ids{planning.segments[1].id, QUuid::createUuid()};
    // Unlike renaming, assigning does not trim, so a caller that wants a clean label has to trim
    // it first.
    const MeetingTranscript assigned = planning.assigningSpeaker(QStringLiteral(" Padded "), ids);
    EXPECT_EQ(assigned.segments[0].speaker, QStringLiteral("You"));
    EXPECT_EQ(assigned.segments[1].speaker, QStringLiteral(" Padded "));
    EXPECT_EQ(planning.assigningSpeaker(QStringLiteral("X"), {}).segments, planning.segments);
}

// A repeated speaker is listed once, at its first place. Labels are compared with case, so "B" and
// "b" are two speakers.
TEST_F(MeetingTranscriptTest, SpeakerNamesInOrderOfFirstAppearance) {
    const MeetingTranscript t{
        QStringLiteral("T"),
        QDateTime::currentDateTime(),
        0,
        {segment(0, 1, "B", "x"), segment(1, 2, "A", "y"), segment(2, 3, "B", "z"), segment(3, 4, "b", "w")},
        {}};
    EXPECT_EQ(t.speakerNames(), (QStringList{"B", "A", "b"}));
}

TEST_F(MeetingTranscriptTest, JsonKeepsKeyOrderAndRoundTrips) {
    const QUuid id = QUuid::fromString(QStringLiteral("{6f1c2a9e-0b7d-4c1e-9a53-2d8e4f6a7b10}"));
    const MeetingTranscriptSegment one(id, 0, 5.5, QStringLiteral("You"), str("Say \"hi\" — now"));
    // The id is written in capitals without braces, though it was read in small letters with them.
    // A whole number has no decimal point, quotes are escaped, and the dash stays as plain UTF-8.
    EXPECT_EQ(one.toJson(), QByteArray(R"({"id":"6F1C2A9E-0B7D-4C1E-9A53-2D8E4F6A7B10","startTime":0,"endTime":5.5,)"
                                       R"("speaker":"You","text":"Say \"hi\" — now"})"));

    // The date is stored as seconds since the start of 2001 in UTC. One minute, 40 seconds and 250
    // milliseconds after that gives 100.25, which also shows that fractions are kept.
    const MeetingTranscript t{str("Café"),
                              QDateTime(QDate(2001, 1, 1), QTime(0, 1, 40, 250), QTimeZone::utc()),
                              12,
                              {one, segment(6, 12, "Speaker 1", "Please schedule the review.")},
                              {QStringLiteral("item")}};
    const QByteArray json = t.toJson();
    // The key order is checked on the bytes, because a QJsonObject sorts its keys and would hide
    // the written order.
    EXPECT_TRUE(json.startsWith(R"({"title":"Café","createdAt":100.25,"duration":12,"segments":[{"id":)"));
    EXPECT_TRUE(json.endsWith(R"(}],"actionItems":["item"]})"));
    const std::optional<MeetingTranscript> back = MeetingTranscript::fromJson(QJsonDocument::fromJson(json).object());
    ASSERT_TRUE(back.has_value());
    EXPECT_EQ(*back, t);
}

TEST_F(MeetingTranscriptTest, TheBriefSaysWhenSystemAudioStoppedEarly) {
    MeetingTranscript t = test::transcriptOf("Planning", 900, test::planningSegments());
    // With no stop time the brief has no extra line and the JSON leaves the key out, rather than
    // writing a null.
    EXPECT_TRUE(t.markdown().contains(QStringLiteral("- Processing: Fully local\n\n## Summary")));
    EXPECT_FALSE(t.toJson().contains("systemAudioStoppedAt"));

    // The capture knows where the other side's track ended.
    MeetingAudioCapture capture;
    // At 16000 samples a second, 754 * 16000 + 3200 = 12067200 samples last 754.2 seconds.
    capture.systemSamples = MeetingAudioCapture::track(std::vector<float>(754 * 16000 + 3200, 0.f));
    // The length of the track alone does not mean an early stop; the time is reported only once an
    // interruption is set.
    EXPECT_FALSE(capture.systemAudioStoppedAt());
    capture.systemAudioInterruption = QStringLiteral("The sound server stopped.");
    t.systemAudioStoppedAt = capture.systemAudioStoppedAt();
    ASSERT_TRUE(t.systemAudioStoppedAt.has_value());
    EXPECT_DOUBLE_EQ(*t.systemAudioStoppedAt, 754.2);

    // 754.2 seconds is 12 minutes and 34 seconds, with the fraction dropped from the text. The
    // JSON below keeps the full 754.2.
    const QString note = QStringLiteral("- System audio: stopped at 00:12:34; the other participants were not "
                                        "recorded after that\n");
    EXPECT_TRUE(
        t.markdown().contains(QStringLiteral("- Processing: Fully local\n") + note + QStringLiteral("\n## Summary")));
    // Edits by the speaker editor keep it, and so does the JSON form.
    EXPECT_TRUE(t.renamingSpeaker(QStringLiteral("Speaker 1"), QStringLiteral("Guest")).markdown().contains(note));
    EXPECT_TRUE(t.toJson().endsWith(R"("systemAudioStoppedAt":754.2})"));
    EXPECT_EQ(MeetingTranscript::fromJson(QJsonDocument::fromJson(t.toJson()).object()), t);
    // The key may be absent, but a value of the wrong type makes the whole transcript unreadable
    // instead of being skipped.
    QJsonObject wrongType = QJsonDocument::fromJson(t.toJson()).object();
    wrongType.insert(QStringLiteral("systemAudioStoppedAt"), QStringLiteral("soon"));
    EXPECT_FALSE(MeetingTranscript::fromJson(wrongType).has_value());
}

TEST_F(MeetingTranscriptTest, TheBriefNamesALostTrack) {
    MeetingTranscript t = test::transcriptOf("Planning", 900, test::planningSegments());
    EXPECT_FALSE(t.markdown().contains(QStringLiteral("Missing audio")));
    EXPECT_FALSE(t.toJson().contains("lostTrack"));
    t.lostTrack = QStringLiteral("the microphone track could not be read");
    // The stored reason is put into the line as it stands, so it has to read well after "Missing
    // audio:".
    const QString note = QStringLiteral("- Missing audio: the microphone track could not be read\n");
    EXPECT_TRUE(
        t.markdown().contains(QStringLiteral("- Processing: Fully local\n") + note + QStringLiteral("\n## Summary")));
    EXPECT_TRUE(t.renamingSpeaker(QStringLiteral("Speaker 1"), QStringLiteral("Guest")).markdown().contains(note));
    EXPECT_EQ(MeetingTranscript::fromJson(QJsonDocument::fromJson(t.toJson()).object()), t);
    // As with the stop time, an optional key that is present must have the right type; a number is
    // refused here.
    QJsonObject wrongType = QJsonDocument::fromJson(t.toJson()).object();
    wrongType.insert(QStringLiteral("lostTrack"), 3);
    EXPECT_FALSE(MeetingTranscript::fromJson(wrongType).has_value());
}

TEST_F(MeetingTranscriptTest, JsonNeedsEveryKey) {
    const MeetingTranscript t = test::transcriptOf("Planning", 12, test::planningSegments());
    const QJsonObject good = QJsonDocument::fromJson(t.toJson()).object();
    QJsonObject extra = good;
    // Unknown keys are ignored, so a file with additional fields can still be read.
    extra.insert(QStringLiteral("notes"), QStringLiteral("ignored"));
    EXPECT_TRUE(MeetingTranscript::fromJson(extra).has_value());

    for (const char* key : {"title", "createdAt", "duration", "segments", "actionItems"}) {
        QJsonObject missing = good;
        missing.remove(str(key));
        EXPECT_FALSE(MeetingTranscript::fromJson(missing).has_value()) << key;
        QJsonObject wrongType = good;
        // A boolean is wrong for all five keys, whether they hold text, a number or a list, so one
        // value serves for the whole loop.
        wrongType.insert(str(key), QJsonValue(true));
        EXPECT_FALSE(MeetingTranscript::fromJson(wrongType).has_value()) << key;
    }
    // Takes one segment from valid JSON, so that each failure below comes from the single key that
    // was changed.
    const QJsonObject segment = good.value(QStringLiteral("segments")).toArray().first().toObject();
    for (const char* key : {"id", "startTime", "endTime", "speaker", "text"}) {
        QJsonObject missing = segment;
        missing.remove(str(key));
        EXPECT_FALSE(MeetingTranscriptSegment::fromJson(missing).has_value()) << key;
    }
    QJsonObject badID = segment;
    badID.insert(QStringLiteral("id"), QStringLiteral("not-a-uuid"));
    EXPECT_FALSE(MeetingTranscriptSegment::fromJson(badID).has_value());
    // QUuid::fromString() returns the null id for malformed text as well. The reader must
    // therefore tell a real all-zero id, which is accepted, from text that is no id.
    QJsonObject nilID = segment;
    nilID.insert(QStringLiteral("id"), QStringLiteral("00000000-0000-0000-0000-000000000000"));
    EXPECT_TRUE(MeetingTranscriptSegment::fromJson(nilID).has_value());
}

} // namespace

/*
 * Checks the text a meeting transcript exports as plain text, SRT, WebVTT and a Markdown brief,
 * mostly by comparing whole strings so that a stray blank line or changed separator fails. Each
 * test builds a transcript in memory, from shared fixtures or inline segments, and calls the
 * export methods on it directly. The Markdown date depends on the environment, so whole-brief
 * comparisons mask it first and a separate test covers it. The later tests cover rounding, chapter
 * boundaries and text that would break a caption file.
 */
#include "MeetingFixtures.h"

#include <QRegularExpression>

using namespace tavo;
using tavo::test::MeetingTest;
using tavo::test::segment;

namespace {

using MeetingExportsTest = MeetingTest;

// Decodes as UTF-8 because the expected texts contain characters outside ASCII, such as the em
// dash and the middle dot. It also takes pointers known only at run time, such as the table rows
// below, which QStringLiteral cannot.
QString str(const char* text) { return QString::fromUtf8(text); }

// The date line follows the user's locale and time zone; the rest of the brief does not.
QString withoutDate(const QString& markdown) {
    // Works on a copy because replace() edits the string in place. The pattern stops at the first
    // newline, so only the date line is masked and the lines around it are still compared exactly.
    QString result = markdown;
    return result.replace(QRegularExpression(QStringLiteral("- Date: [^\n]*\n")), QStringLiteral("- Date: D\n"));
}

// With no segments, plain text and SRT are empty strings, while WebVTT still needs its header to
// be a valid file. The brief keeps every section: each list gets a placeholder entry, and the
// transcript heading stands without any chapter.
TEST_F(MeetingExportsTest, EmptyTranscript) {
    const MeetingTranscript empty = test::transcriptOf("Empty", 0, {});
    EXPECT_EQ(empty.plainText(), QString());
    EXPECT_EQ(empty.srt(), QString());
    EXPECT_EQ(empty.vtt(), QStringLiteral("WEBVTT\n\n"));
    EXPECT_EQ(withoutDate(empty.markdown()), str("# Empty\n\n"
                                                 "- Date: D\n"
                                                 "- Duration: 00:00:00\n"
                                                 "- Processing: Fully local\n\n"
                                                 "## Summary\n\n"
                                                 "- No substantive discussion was captured.\n\n"
                                                 "## Decisions\n\n"
                                                 "- No explicit decisions were detected.\n\n"
                                                 "## Action items\n\n"
                                                 "- No explicit action items were detected.\n\n"
                                                 "## Next steps\n\n"
                                                 "1. No explicit next steps were detected.\n\n"
                                                 "## Transcript\n\n"));
}

// The second action item belongs to You although Speaker 1 says the sentence, which is why it
// carries a "requested by" note. Next steps repeat the action items without the trailing
// parenthesis. Neither caption format ends in a newline after its last cue, whereas the Markdown
// ends with a blank line.
TEST_F(MeetingExportsTest, EveryFormatOfATwoSpeakerCall) {
    const MeetingTranscript planning = test::transcriptOf("Planning", 12, test::planningSegments());
    EXPECT_EQ(planning.actionItems,
              (QStringList{str("You — I will send the proposal. (00:00:00)"),
                           str("You — Please schedule the review. (requested by Speaker 1 · 00:00:06)")}));
    EXPECT_EQ(planning.plainText(),
              str("[00:00:00] You: I will send the proposal.\n\n[00:00:06] Speaker 1: Please schedule the review."));
    EXPECT_EQ(planning.srt(), str("1\n00:00:00,000 --> 00:00:05,000\nYou: I will send the proposal.\n\n"
                                  "2\n00:00:06,000 --> 00:00:12,000\nSpeaker 1: Please schedule the review."));
    EXPECT_EQ(planning.vtt(), str("WEBVTT\n\n"
                                  "1\n00:00:00.000 --> 00:00:05.000\n<v You>I will send the proposal.\n\n"
                                  "2\n00:00:06.000 --> 00:00:12.000\n<v Speaker 1>Please schedule the review."));
    EXPECT_EQ(withoutDate(planning.markdown()),
              str("# Planning\n\n"
                  "- Date: D\n"
                  "- Duration: 00:00:12\n"
                  "- Processing: Fully local\n\n"
                  "## Summary\n\n"
                  "- You — I will send the proposal.\n\n"
                  "## Decisions\n\n"
                  "- No explicit decisions were detected.\n\n"
                  "## Action items\n\n"
                  "- [ ] You — I will send the proposal. (00:00:00)\n"
                  "- [ ] You — Please schedule the review. (requested by Speaker 1 · 00:00:06)\n\n"
                  "## Next steps\n\n"
                  "1. You — I will send the proposal.\n"
                  "2. You — Please schedule the review.\n\n"
                  "## Transcript\n\n"
                  "### Chapter 1 · 00:00:00\n\n"
                  "**00:00:00 — You:** I will send the proposal.\n\n"
                  "**00:00:06 — Speaker 1:** Please schedule the review.\n\n"));
}

TEST_F(MeetingExportsTest, TheBriefUsesTheStoredActionItems) {
    MeetingTranscript launch = test::transcriptOf("September Launch", 38, test::launchSegments());
    const QString markdown = launch.markdown();
    for (const char* part : {"## Summary\n\n- You — The purpose today", "## Decisions\n\n- Guest — We agreed",
                             "## Next steps\n\n1. You — I will send the approved artwork to the web team tomorrow.\n"
                             "2. You — Could you schedule"})
        EXPECT_TRUE(markdown.contains(str(part))) << part;

    // Replaces the items after the transcript was built, as an edit would. The brief must follow
    // the field rather than derive items from the segments again: the expected text runs straight
    // from the one new item into Next steps, so a leftover old item would fail here.
    launch.actionItems = {QStringLiteral("Sam — Book the room. (00:00:01)")};
    EXPECT_TRUE(launch.markdown().contains(str("## Action items\n\n- [ ] Sam — Book the room. (00:00:01)\n\n"
                                               "## Next steps\n\n1. Sam — Book the room.\n\n")));
}

TEST_F(MeetingExportsTest, DateLineFollowsTheLocale) {
    const MeetingTranscript planning = test::transcriptOf("Planning", 12, test::planningSegments());
    const QString markdown = planning.markdown();
    const qsizetype start = markdown.indexOf(QStringLiteral("- Date: "));
    // Cuts out the single date line, without its newline, by searching for the line end from its
    // start.
    const QString line = markdown.mid(start, markdown.indexOf(QLatin1Char('\n'), start) - start);
    // Start and end are checked separately, so whatever stands between the minutes and PM, which
    // can differ between locale data versions, does not matter.
    EXPECT_TRUE(line.startsWith(QStringLiteral("- Date: Sep 15, 2025 3:04"))) << qPrintable(line);
    EXPECT_TRUE(line.endsWith(QStringLiteral("PM"))) << qPrintable(line);
}

TEST_F(MeetingExportsTest, TimesInEveryFormat) {
    struct Row {
        double seconds;
        const char* clock;
        const char* caption;
    };
    // The clock rounds to whole seconds and the caption to milliseconds, so they can disagree:
    // 299.6 gives 00:05:00 but 00:04:59,600. Rounding has to carry, as 59.9996 becomes a full
    // minute in both. Hours run past 99 without wrapping, and negative times come out as zero.
    const Row rows[] = {
        {0, "00:00:00", "00:00:00,000"},         {0.5, "00:00:01", "00:00:00,500"}, // halves round away from zero
        {1.9996, "00:00:02", "00:00:02,000"},    {59.9996, "00:01:00", "00:01:00,000"},
        {299.4, "00:04:59", "00:04:59,400"},     {299.6, "00:05:00", "00:04:59,600"},
        {3725.0004, "01:02:05", "01:02:05,000"}, {360000, "100:00:00", "100:00:00,000"},
        {-3, "00:00:00", "00:00:00,000"},        {-0.4, "00:00:00", "00:00:00,000"},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.clock);
        // One value serves as the duration and as the segment's start and end, so a single row
        // tests the time in every place it is printed.
        const MeetingTranscript t{
            QStringLiteral("T"),
            QDateTime::currentDateTime(),
            row.seconds,
            {MeetingTranscriptSegment(row.seconds, row.seconds, QStringLiteral("A"), QStringLiteral("x"))},
            {}};
        const QString clock = str(row.clock);
        const QString caption = str(row.caption);
        QString vttCaption = caption;
        // The table holds the SRT form; WebVTT differs only in using a dot before the
        // milliseconds.
        vttCaption.replace(QLatin1Char(','), QLatin1Char('.'));
        EXPECT_EQ(t.plainText(), QLatin1Char('[') + clock + QStringLiteral("] A: x"));
        EXPECT_EQ(t.srt(),
                  QStringLiteral("1\n") + caption + QStringLiteral(" --> ") + caption + QStringLiteral("\nA: x"));
        EXPECT_TRUE(t.vtt().contains(vttCaption + QStringLiteral(" --> ") + vttCaption));
        const QString markdown = t.markdown();
        EXPECT_TRUE(markdown.contains(QStringLiteral("- Duration: ") + clock + QLatin1Char('\n')));
        EXPECT_TRUE(markdown.contains(QStringLiteral("**") + clock + str(" — A:** x")));
    }
}

TEST_F(MeetingExportsTest, ChaptersAreFiveMinutesAndOnlyWhereSomeoneSpoke) {
    const MeetingTranscript t{QStringLiteral("Long"),
                              QDateTime::currentDateTime(),
                              1100,
                              {segment(-2, 1, "A", "Before."), segment(10, 12, "A", "Start."),
                               segment(299.4, 299.5, "B", "Nearly."), segment(299.6, 300, "A", "Almost."),
                               segment(300, 301, "B", "Now."), segment(1000, 1001, "A", "Much later.")},
                              {}};
    const QString markdown = t.markdown();
    // Compares from the transcript heading to the end, so the summary sections drawn from these
    // segments play no part.
    EXPECT_EQ(markdown.mid(markdown.indexOf(QStringLiteral("## Transcript"))),
              str("## Transcript\n\n"
                  "### Chapter 1 · 00:00:00\n\n"
                  "**00:00:00 — A:** Before.\n\n"
                  "**00:00:10 — A:** Start.\n\n"
                  "**00:04:59 — B:** Nearly.\n\n"
                  "**00:05:00 — A:** Almost.\n\n"
                  "### Chapter 2 · 00:05:00\n\n"
                  "**00:05:00 — B:** Now.\n\n"
                  "### Chapter 4 · 00:15:00\n\n"
                  "**00:16:40 — A:** Much later.\n\n"));
}

TEST_F(MeetingExportsTest, CaptionCuesStayWellFormed) {
    // A speaker name typed in the editor or a transcribed "Q&A" must not break a caption file:
    // WebVTT reads "<" and "&" as markup, and a blank line ends a cue in both formats.
    const MeetingTranscript t{QStringLiteral("T"),
                              QDateTime::currentDateTime(),
                              5,
                              {segment(0, 5, "Ana <Design>", "Q&A --> next\n\nline <b>")},
                              {}};
    // Escaping ">" also keeps the arrow in the spoken text from reading as a cue timing. SRT gets
    // the line breaks folded into one space but no escaping, since entities would show up as
    // literal text there. Plain text keeps the words and the blank line exactly as they are.
    EXPECT_EQ(t.vtt(), str("WEBVTT\n\n1\n00:00:00.000 --> 00:00:05.000\n"
                           "<v Ana &lt;Design&gt;>Q&amp;A --&gt; next line &lt;b&gt;"));
    EXPECT_EQ(t.srt(), str("1\n00:00:00,000 --> 00:00:05,000\nAna <Design>: Q&A --> next line <b>"));
    EXPECT_EQ(t.plainText(), str("[00:00:00] Ana <Design>: Q&A --> next\n\nline <b>"));
}

} // namespace

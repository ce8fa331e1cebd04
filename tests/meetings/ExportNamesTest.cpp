// Export formats and the file names Tavo proposes for them: meeting exports, file transcript
// exports and the meeting audio archive's folders.
#include "MeetingFixtures.h"
#include "meetings/FileTranscriptExportFormat.h"
#include "meetings/MeetingAudioArchiver.h"
#include "meetings/MeetingExportFormat.h"
#include "meetings/RichTextWriter.h"

namespace tavo::test {
namespace {

class ExportNamesTest : public MeetingTest {};

TEST_F(ExportNamesTest, MeetingTitlesBecomeSafeFileNames) {
    struct Case {
        const char* title;
        const char* fileName;
    };
    // A run of unwanted characters becomes one hyphen, and hyphens left at the ends are dropped:
    // the colon and space after Planning give a single one, and the letters outside ASCII in Über
    // Café vanish from both ends. Dots, underscores and hyphens stay, but slashes do not, so a
    // title cannot lead into another folder. When nothing is left, the fixed name takes over.
    const std::vector<Case> cases = {
        {"Q3 Planning: Budget/Review", "Q3-Planning-Budget-Review"},
        {"***", "Tavo-Meeting"},
        {"", "Tavo-Meeting"},
        {"Über Café", "ber-Caf"},
        {"../../etc/passwd", "..-..-etc-passwd"},
        {"Stand-up_v2.final", "Stand-up_v2.final"},
        {"Team 🚀 sync\n", "Team-sync"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(MeetingExport::safeFileName(QString::fromUtf8(c.title)), QString::fromUtf8(c.fileName)) << c.title;
}

TEST_F(ExportNamesTest, TheMeetingFormatMenuChoosesExtensionAndContent) {
    const QList<MeetingTranscriptSegment> rows = planningSegments();
    // The current time does no harm here: the expected contents are made from this same
    // transcript.
    const MeetingTranscript transcript{QStringLiteral("Q3 Planning: Budget/Review"), QDateTime::currentDateTime(), 12,
                                       rows, MeetingBrief::actionItems(rows)};
    struct Case {
        int index;
        const char* title;
        const char* fileName;
        QString content;
    };
    // Rows without a title stand for indexes outside the menu. Below the start both the extension
    // and the content fall back to Markdown; past the end they part ways.
    const std::vector<Case> cases = {
        {-1, nullptr, "Q3-Planning-Budget-Review.md", transcript.markdown()},
        {0, "Markdown", "Q3-Planning-Budget-Review.md", transcript.markdown()},
        {1, "Plain Text", "Q3-Planning-Budget-Review.txt", transcript.plainText()},
        {2, "SRT Captions", "Q3-Planning-Budget-Review.srt", transcript.srt()},
        {3, "WebVTT Captions", "Q3-Planning-Budget-Review.vtt", transcript.vtt()},
        // Past the end the extension clamps to the last row but the content is Markdown.
        {4, nullptr, "Q3-Planning-Budget-Review.vtt", transcript.markdown()},
    };
    // A file's text ends its last line as it ends every other one.
    const auto asFile = [](QString text) { return text.endsWith(QLatin1Char('\n')) ? text : text + QLatin1Char('\n'); };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.index);
        // Also keeps -1 and 4 from being used as an index into the formats.
        if (c.title) {
            EXPECT_EQ(MeetingExport::title(MeetingExport::allFormats[static_cast<std::size_t>(c.index)]),
                      QString::fromUtf8(c.title));
        }
        EXPECT_EQ(MeetingExport::suggestedFileName(transcript.title, c.index), QString::fromUtf8(c.fileName));
        EXPECT_EQ(MeetingExport::contentForMenuIndex(transcript, c.index), asFile(c.content));
    }
    // The fallback name gets its extension like any other title.
    EXPECT_EQ(MeetingExport::suggestedFileName(QStringLiteral("***"), 0), QStringLiteral("Tavo-Meeting.md"));
}

TEST_F(ExportNamesTest, ArchiveFoldersAreNamedForTheSecondAndTheTitle) {
    // A fixed moment with single-digit parts, so the zero padding shows: 9:05:07 becomes 09-05-07.
    const QDateTime when(QDate(2025, 3, 4), QTime(9, 5, 7));
    struct Case {
        const char* title;
        const char* folder;
    };
    // Titles are cleaned as for exports, but the fallback is plain Meeting, and a title of spaces
    // alone counts as empty.
    const std::vector<Case> cases = {
        {"Weekly Sync", "2025-03-04_09-05-07-Weekly-Sync"},
        {"Q3 Planning: Budget/Review", "2025-03-04_09-05-07-Q3-Planning-Budget-Review"},
        {"***", "2025-03-04_09-05-07-Meeting"},
        {"", "2025-03-04_09-05-07-Meeting"},
        {"   ", "2025-03-04_09-05-07-Meeting"},
        {"Über Café", "2025-03-04_09-05-07-ber-Caf"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(MeetingAudioArchiver::folderName(QString::fromUtf8(c.title), when), QString::fromUtf8(c.folder))
            << c.title;
}

TEST_F(ExportNamesTest, FileTranscriptFormatsAndProposedNames) {
    using FileTranscriptExport::allFormats;
    // Gathered in the order of allFormats and compared as whole lists, so a format added, removed
    // or moved fails the test too.
    QStringList raw, titles, extensions;
    for (FileTranscriptExportFormat format : allFormats) {
        raw << FileTranscriptExport::rawValue(format);
        titles << FileTranscriptExport::title(format);
        extensions << FileTranscriptExport::fileExtension(format);
    }
    EXPECT_EQ(raw, (QStringList{"plainText", "markdown", "richText", "pdf"}));
    EXPECT_EQ(titles, (QStringList{"Plain Text (.txt)", "Markdown (.md)", "Rich Text (.rtf)", "PDF Document (.pdf)"}));
    EXPECT_EQ(extensions, (QStringList{"txt", "md", "rtf", "pdf"}));

    struct Case {
        std::optional<QString> source;
        const char* base;
    };
    // Only the last extension is dropped, so Call.part1.m4a keeps its .part1, and a name that is
    // nothing but an extension is kept whole. A line break becomes a space. A name of a single tab
    // leaves nothing once cleaned, and is treated like having no source.
    const std::vector<Case> cases = {
        {QStringLiteral("/tmp/Launch Interview.m4a"), "Launch Interview"},
        {QStringLiteral("/home/ada/Call.part1.m4a"), "Call.part1"},
        {QStringLiteral("/home/ada/no-extension"), "no-extension"},
        {QStringLiteral("/home/ada/.m4a"), ".m4a"},
        {QStringLiteral("/home/ada/Line\nbreak.wav"), "Line break"},
        {QStringLiteral("/home/ada/\t.wav"), "Tavo Transcription"},
        {std::nullopt, "Tavo Transcription"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(FileTranscriptExport::baseName(c.source), QString::fromUtf8(c.base))
            << c.source.value_or("none").toStdString();
    // The source's own extension gives way to the format's: .m4a is replaced, not followed, by
    // .md.
    EXPECT_EQ(FileTranscriptExport::suggestedFileName(FileTranscriptExportFormat::markdown,
                                                      QStringLiteral("/tmp/Launch Interview.m4a")),
              QStringLiteral("Launch Interview.md"));
}

TEST_F(ExportNamesTest, PlainTextAndMarkdownBytes) {
    // The last line ends with a newline, added only where it is missing.
    EXPECT_EQ(FileTranscriptExport::plainTextData(QStringLiteral("Hello")), QByteArray("Hello\n"));
    EXPECT_EQ(FileTranscriptExport::plainTextData(QStringLiteral("Hello\nthere\n")), QByteArray("Hello\nthere\n"));
    // An empty transcript stays empty and does not become a lone newline.
    EXPECT_EQ(FileTranscriptExport::plainTextData(QString()), QByteArray());
    EXPECT_EQ(FileTranscriptExport::markdownData(QStringLiteral("Hello"), QStringLiteral("Interview")),
              QByteArray("# Interview\n\nHello\n"));
    // The expected bytes are the UTF-8 form, so title and text must both come through in that
    // encoding.
    EXPECT_EQ(FileTranscriptExport::markdownData(QStringLiteral("Grüße\n東京"), QStringLiteral("Café")),
              QStringLiteral("# Café\n\nGrüße\n東京\n").toUtf8());
}

TEST_F(ExportNamesTest, RichTextEscapesWhatRtfReservesAndEncodesTheRest) {
    // One string with each kind of special character: RTF's own backslash and braces, a tab, an
    // accented letter, a Windows line end, a character outside Latin, an emoji and a control
    // character.
    const QByteArray rtf =
        RichTextWriter::document(QStringLiteral("a\\b {c}\té\r\n東😀\x01z"), QStringLiteral("Inter"), 13);
    EXPECT_TRUE(rtf.startsWith("{\\rtf1\\ansi"));
    EXPECT_TRUE(rtf.contains("{\\fonttbl{\\f0\\fswiss\\fcharset0 Inter;}}"));
    // RTF gives font sizes in half points, so 13 becomes 26.
    EXPECT_TRUE(rtf.contains("\\fs26"));
    EXPECT_TRUE(rtf.endsWith("a\\\\b \\{c\\}\\tab {\\u233?}\\par\n{\\u26481?\\u-10179?\\u-8704?}z}\n"))
        << rtf.toStdString();
    // Every byte is 7-bit, so the document means the same in any reader's code page.
    EXPECT_TRUE(std::all_of(rtf.begin(), rtf.end(), [](char c) { return static_cast<unsigned char>(c) < 0x80; }));
    EXPECT_GT(RichTextWriter::document(QStringLiteral("Hello"), QStringLiteral("Inter"), 13).size(), 100);
}

} // namespace
} // namespace tavo::test

// File transcript exports as other programs read them: the RTF through unrtf, the PDF through
// poppler's pdfinfo and pdftotext.
#include "meetings/documents/FileTranscriptDocument.h"
#include "support/TestSupport.h"

#include <gtest/gtest.h>

#include <QFile>
#include <QRegularExpression>
#include <QStandardPaths>
#include <QTextDocument>

namespace tavo {
namespace {

QString writeScratch(const QByteArray& bytes, const QString& name) {
    const QString path = test::makeScratchDir(QStringLiteral("export")) + QLatin1Char('/') + name;
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly) || file.write(bytes) != bytes.size()) return {};
    return path;
}

bool hasTool(const char* name) { return !QStandardPaths::findExecutable(QString::fromLatin1(name)).isEmpty(); }

// The text unrtf finds in an RTF document. Its HTML output keeps every character (as named or
// numbered entities); Qt's HTML reader turns those back into text.
QString readRtf(const QByteArray& rtf) {
    const auto result =
        test::runProcess(QStringLiteral("unrtf"), {QStringLiteral("--html"), writeScratch(rtf, "t.rtf")});
    if (result.exitCode != 0) return QStringLiteral("<unrtf failed: %1>").arg(QString::fromUtf8(result.err));
    QTextDocument html;
    html.setHtml(QString::fromUtf8(result.out));
    QString text = html.toPlainText();
    text.replace(QChar::LineSeparator, QLatin1Char('\n')).replace(QChar::Nbsp, QLatin1Char(' '));
    return text.trimmed();
}

struct PdfInfo {
    int pages = 0;
    QString pageSize;
};

PdfInfo readPdfInfo(const QString& path) {
    const auto result = test::runProcess(QStringLiteral("pdfinfo"), {path});
    PdfInfo info;
    const QString out = QString::fromUtf8(result.out);
    const auto pages =
        QRegularExpression(QStringLiteral("^Pages:\\s+(\\d+)"), QRegularExpression::MultilineOption).match(out);
    if (pages.hasMatch()) info.pages = pages.captured(1).toInt();
    const auto size =
        QRegularExpression(QStringLiteral("^Page size:\\s+(.+)$"), QRegularExpression::MultilineOption).match(out);
    if (size.hasMatch()) info.pageSize = size.captured(1).trimmed();
    return info;
}

class FileTranscriptDocumentTest : public ::testing::Test {
protected:
    void SetUp() override {
        if (!hasTool("unrtf") || !hasTool("pdfinfo") || !hasTool("pdftotext"))
            GTEST_SKIP() << "unrtf and poppler-utils are needed (scripts/deps.sh installs them)";
    }
};

TEST_F(FileTranscriptDocumentTest, EveryFormatGivesItsBytes) {
    using FileTranscriptDocument::data;
    const QString text = QStringLiteral("Hello");
    EXPECT_EQ(data(FileTranscriptExportFormat::plainText, text, QStringLiteral("Interview")), QByteArray("Hello\n"));
    EXPECT_EQ(data(FileTranscriptExportFormat::markdown, text, QStringLiteral("Interview")),
              QByteArray("# Interview\n\nHello\n"));
    const QByteArray rtf = data(FileTranscriptExportFormat::richText, text, QStringLiteral("Interview"));
    EXPECT_GT(rtf.size(), 100);
    EXPECT_EQ(readRtf(rtf), text);
    EXPECT_TRUE(data(FileTranscriptExportFormat::pdf, text, QStringLiteral("Interview")).startsWith("%PDF"));
}

TEST_F(FileTranscriptDocumentTest, RichTextKeepsAccentsScriptsAndReservedCharacters) {
    const std::vector<QString> texts = {
        QStringLiteral("Café, naïve, Grüße, Ærøskøbing"),
        QStringLiteral("東京で会いましょう。"),
        QStringLiteral("Привет, мир! Γειά σου."),
        QStringLiteral("Braces {like this}, a back\\slash and an emoji 😀."),
        QStringLiteral("First line\nSecond line"),
    };
    for (const QString& text : texts)
        EXPECT_EQ(readRtf(FileTranscriptDocument::richText(text)), text);
}

TEST_F(FileTranscriptDocumentTest, APdfGrowsByPagesAndLosesNoLine) {
    const QString shortPath = writeScratch(FileTranscriptDocument::pdf(QStringLiteral("Hello")), "short.pdf");
    const PdfInfo shortInfo = readPdfInfo(shortPath);
    EXPECT_EQ(shortInfo.pages, 1);
    EXPECT_EQ(shortInfo.pageSize, QStringLiteral("540 x 720 pts"));

    QString longText;
    for (int i = 0; i < 500; ++i)
        longText += QStringLiteral("A complete local transcript. ");
    longText += QStringLiteral("\n\nThe very last sentence.");
    const QByteArray pdf = FileTranscriptDocument::pdf(longText);
    EXPECT_TRUE(pdf.startsWith("%PDF"));
    EXPECT_GT(pdf.size(), 1000);
    const QString longPath = writeScratch(pdf, "long.pdf");
    const PdfInfo longInfo = readPdfInfo(longPath);
    EXPECT_GT(longInfo.pages, 1);
    EXPECT_EQ(longInfo.pageSize, QStringLiteral("540 x 720 pts"));

    // Every sentence is on some page: none was cut at a page's edge.
    const auto extracted = test::runProcess(QStringLiteral("pdftotext"), {longPath, QStringLiteral("-")});
    const QString words = QString::fromUtf8(extracted.out);
    EXPECT_EQ(words.count(QStringLiteral("transcript.")), 500);
    EXPECT_TRUE(words.contains(QStringLiteral("The very last sentence.")));

    // More text, more pages.
    const PdfInfo longerInfo =
        readPdfInfo(writeScratch(FileTranscriptDocument::pdf(longText + longText + longText), "longer.pdf"));
    EXPECT_GT(longerInfo.pages, longInfo.pages);
}

} // namespace
} // namespace tavo

// File transcript exports as other programs read them: the RTF through unrtf, the PDF through
// poppler's pdfinfo, pdftotext and pdftoppm.
#include "meetings/documents/FileTranscriptDocument.h"
#include "support/TestSupport.h"
#include "ui/DarkAppearance.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QFile>
#include <QImage>
#include <QRegularExpression>
#include <QStandardPaths>
#include <QTextDocument>

#include <cmath>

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

// How a reader shows a document: its words, the colour of its text and of its page.
struct Shown {
    QString words;
    QColor text;
    QColor page;
};

// The relative luminance contrast of two colours (1 to 21); 4.5 is enough for body text.
double contrast(const QColor& a, const QColor& b) {
    const auto luminance = [](const QColor& c) {
        const auto channel = [](double v) { return v <= 0.03928 ? v / 12.92 : std::pow((v + 0.055) / 1.055, 2.4); };
        return 0.2126 * channel(c.redF()) + 0.7152 * channel(c.greenF()) + 0.0722 * channel(c.blueF());
    };
    const double la = luminance(a), lb = luminance(b);
    return (std::max(la, lb) + 0.05) / (std::min(la, lb) + 0.05);
}

// The RTF as unrtf shows it: the text's colour is the one its HTML names (a reader's default is
// black) on a white page, as RTF has no page colour.
Shown showRtf(const QByteArray& rtf) {
    const auto result =
        test::runProcess(QStringLiteral("unrtf"), {QStringLiteral("--html"), writeScratch(rtf, "shown.rtf")});
    const QString html = QString::fromUtf8(result.out);
    const auto colour = QRegularExpression(QStringLiteral("color=\"(#[0-9a-fA-F]{6})\"")).match(html);
    return {readRtf(rtf), colour.hasMatch() ? QColor(colour.captured(1)) : QColor(Qt::black), QColor(Qt::white)};
}

// The PDF's first page as poppler draws it: the page's colour is the corner's, the text's is the
// drawn pixel that differs most from it.
Shown showPdf(const QByteArray& pdf) {
    const QString path = writeScratch(pdf, "shown.pdf");
    Shown shown;
    shown.words = QString::fromUtf8(test::runProcess(QStringLiteral("pdftotext"), {path, QStringLiteral("-")}).out);
    const QString prefix = path + QStringLiteral("-page");
    test::runProcess(QStringLiteral("pdftoppm"), {QStringLiteral("-png"), QStringLiteral("-r"), QStringLiteral("96"),
                                                  QStringLiteral("-singlefile"), path, prefix});
    const QImage image(prefix + QStringLiteral(".png"));
    if (image.isNull()) return shown;
    shown.page = image.pixelColor(2, 2);
    double most = 0;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x) {
            const QColor pixel = image.pixelColor(x, y);
            if (const double c = contrast(pixel, shown.page); c > most) {
                most = c;
                shown.text = pixel;
            }
        }
    return shown;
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

// The windows are dark; a document is printed dark on white all the same.
TEST_F(FileTranscriptDocumentTest, ExportsAreDarkOnWhiteWhileTheWindowsAreDark) {
    if (!hasTool("pdftoppm")) GTEST_SKIP() << "pdftoppm (poppler-utils) is needed";
    const QPalette before = QApplication::palette();
    Appearance::applyDark(*qobject_cast<QApplication*>(QCoreApplication::instance()));
    ASSERT_GT(QApplication::palette().color(QPalette::Text).lightnessF(), 0.8) << "the windows' text is light";

    const QString text = QStringLiteral("Please send the quarterly report to the whole team.");
    struct Case {
        FileTranscriptExportFormat format;
        Shown (*show)(const QByteArray&);
    };
    for (const Case& c :
         {Case{FileTranscriptExportFormat::richText, showRtf}, Case{FileTranscriptExportFormat::pdf, showPdf}}) {
        SCOPED_TRACE(FileTranscriptExport::title(c.format).toStdString());
        const Shown shown = c.show(FileTranscriptDocument::data(c.format, text, QStringLiteral("Interview")));
        EXPECT_EQ(shown.words.simplified(), text);
        EXPECT_GT(shown.page.lightnessF(), 0.95) << shown.page.name().toStdString();
        EXPECT_GE(contrast(shown.text, shown.page), 7.0)
            << "text " << shown.text.name().toStdString() << " on " << shown.page.name().toStdString();
    }
    QApplication::setPalette(before);
}

} // namespace
} // namespace tavo

/*
 * Builds a fixed text of 9,000 words in memory, has FileTranscriptDocument turn it into rich text
 * and then PDF, and prints the mean time and the size for each.
 */
#include "meetings/documents/FileTranscriptDocument.h"

#include <QElapsedTimer>
#include <QGuiApplication>
#include <QStringList>

#include "BenchTool.h"
#include <cstdio>

namespace {

// What the benchmark measures and how to call it; printed by --help.
constexpr const char* usage =
    R"(The file transcript exports of an hour of speech (about 9,000 words, 150 a minute), made on
the main thread when the user exports: prints the time and size of the RTF and of the
paginated PDF.
Usage: bench_exports
)";

} // namespace

using namespace tavo;

int main(int argc, char** argv) {
    if (tavo::bench::printedHelp(argc, argv, usage)) return 0;
    // The exports draw text but show nothing: without a display they draw off screen.
    if (qEnvironmentVariableIsEmpty("DISPLAY") && qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);
    const QStringList sentence = QStringLiteral("so the next thing we should look at is the budget for the launch "
                                                "and whether Café Ærø can ship before the review on Friday")
                                     .split(QLatin1Char(' '));
    QString text;
    // The words cycle through the 25 of the sentence, with a paragraph break after every 180th.
    // That makes 50 paragraphs, and since 9,000 is a multiple of 180 the text ends with a break.
    for (int word = 0; word < 9000; ++word) {
        text += sentence[word % sentence.size()];
        text += (word % 180 == 179) ? QStringLiteral(".\n\n") : QStringLiteral(" ");
    }
    std::printf("transcript: %d words, %lld characters\n", 9000, static_cast<long long>(text.size()));

    for (const auto format : {FileTranscriptExportFormat::richText, FileTranscriptExportFormat::pdf}) {
        constexpr int runs = 5;
        QElapsedTimer timer;
        QByteArray bytes;
        timer.start();
        for (int i = 0; i < runs; ++i)
            bytes = FileTranscriptDocument::data(format, text, QStringLiteral("Hour"));
        // The mean of five conversions, the first one included, so any work done only once is
        // spread over them. The size printed is that of the last result.
        const double ms = timer.nsecsElapsed() / 1e6 / runs;
        std::printf("%-4s %8.1f ms  %8lld bytes\n", FileTranscriptExport::fileExtension(format).toUtf8().constData(),
                    ms, static_cast<long long>(bytes.size()));
    }
    return 0;
}

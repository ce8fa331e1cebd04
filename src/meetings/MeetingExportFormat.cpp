/*
 * Maps each export format to its menu title, file extension and transcript text, and builds the
 * file name to propose. The functions taking a menu index turn it into a format through
 * allFormats, so the order of that array must match the menu. Text generation itself is left to
 * MeetingTranscript; only the final newline is settled here.
 */
#include "meetings/MeetingExportFormat.h"

#include <QRegularExpression>

#include <algorithm>

namespace tavo::MeetingExport {

QString title(MeetingExportFormat format) {
    switch (format) {
    case MeetingExportFormat::markdown: return QStringLiteral("Markdown");
    case MeetingExportFormat::plainText: return QStringLiteral("Plain Text");
    case MeetingExportFormat::srt: return QStringLiteral("SRT Captions");
    case MeetingExportFormat::vtt: return QStringLiteral("WebVTT Captions");
    }
    return {};
}

QString fileExtension(MeetingExportFormat format) {
    switch (format) {
    case MeetingExportFormat::markdown: return QStringLiteral("md");
    case MeetingExportFormat::plainText: return QStringLiteral("txt");
    case MeetingExportFormat::srt: return QStringLiteral("srt");
    case MeetingExportFormat::vtt: return QStringLiteral("vtt");
    }
    return {};
}

namespace {

// A text file's last line ends with a newline like every other, or tools read it as incomplete.
QString endingWithNewline(QString text) {
    // Empty text stays empty instead of becoming a lone newline.
    if (!text.isEmpty() && !text.endsWith(QLatin1Char('\n'))) text += QLatin1Char('\n');
    return text;
}

} // namespace

QString content(const MeetingTranscript& transcript, MeetingExportFormat format) {
    switch (format) {
    case MeetingExportFormat::markdown: return endingWithNewline(transcript.markdown());
    case MeetingExportFormat::plainText: return endingWithNewline(transcript.plainText());
    case MeetingExportFormat::srt: return endingWithNewline(transcript.srt());
    case MeetingExportFormat::vtt: return endingWithNewline(transcript.vtt());
    }
    return {};
}

QString fileExtensionForMenuIndex(int index) {
    const auto last = static_cast<int>(allFormats.size()) - 1;
    // Clamping keeps the array access in range: -1 reads entry 0 and 9 reads entry 3.
    return fileExtension(allFormats[static_cast<std::size_t>(std::clamp(index, 0, last))]);
}

QString contentForMenuIndex(const MeetingTranscript& transcript, int index) {
    // Index 0 needs no lookup, since the fallback is Markdown as well.
    const bool known = index >= 1 && index < static_cast<int>(allFormats.size());
    return content(transcript, known ? allFormats[static_cast<std::size_t>(index)] : MeetingExportFormat::markdown);
}

QString safeFileName(const QString& title, const QString& fallback) {
    static const QRegularExpression unsafe(QStringLiteral("[^A-Za-z0-9._-]+"));
    QString name = title;
    name.replace(unsafe, QStringLiteral("-"));
    // Trims by loop because several hyphens can meet at an end: " - Q3: plan!" becomes
    // "---Q3-plan-" and then "Q3-plan".
    qsizetype begin = 0;
    qsizetype end = name.size();
    while (begin < end && name[begin] == QLatin1Char('-'))
        ++begin;
    while (end > begin && name[end - 1] == QLatin1Char('-'))
        --end;
    name = name.mid(begin, end - begin);
    // A title made up entirely of replaced characters shrinks to "-" and then to nothing, which is
    // when the fallback is used.
    return name.isEmpty() ? fallback : name;
}

QString suggestedFileName(const QString& title, int menuIndex) {
    return safeFileName(title) + QLatin1Char('.') + fileExtensionForMenuIndex(menuIndex);
}

} // namespace tavo::MeetingExport

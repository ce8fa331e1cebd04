#include "meetings/FileTranscriptExportFormat.h"

#include <QFileInfo>

namespace tavo::FileTranscriptExport {

QString rawValue(FileTranscriptExportFormat format) {
    switch (format) {
    case FileTranscriptExportFormat::plainText: return QStringLiteral("plainText");
    case FileTranscriptExportFormat::markdown: return QStringLiteral("markdown");
    case FileTranscriptExportFormat::richText: return QStringLiteral("richText");
    case FileTranscriptExportFormat::pdf: return QStringLiteral("pdf");
    }
    return {};
}

QString title(FileTranscriptExportFormat format) {
    switch (format) {
    case FileTranscriptExportFormat::plainText: return QStringLiteral("Plain Text (.txt)");
    case FileTranscriptExportFormat::markdown: return QStringLiteral("Markdown (.md)");
    case FileTranscriptExportFormat::richText: return QStringLiteral("Rich Text (.rtf)");
    case FileTranscriptExportFormat::pdf: return QStringLiteral("PDF Document (.pdf)");
    }
    return {};
}

QString fileExtension(FileTranscriptExportFormat format) {
    switch (format) {
    case FileTranscriptExportFormat::plainText: return QStringLiteral("txt");
    case FileTranscriptExportFormat::markdown: return QStringLiteral("md");
    case FileTranscriptExportFormat::richText: return QStringLiteral("rtf");
    case FileTranscriptExportFormat::pdf: return QStringLiteral("pdf");
    }
    return {};
}

QString mimeType(FileTranscriptExportFormat format) {
    switch (format) {
    case FileTranscriptExportFormat::plainText: return QStringLiteral("text/plain");
    case FileTranscriptExportFormat::markdown: return QStringLiteral("text/markdown");
    case FileTranscriptExportFormat::richText: return QStringLiteral("application/rtf");
    case FileTranscriptExportFormat::pdf: return QStringLiteral("application/pdf");
    }
    return {};
}

QString baseName(const std::optional<QString>& sourcePath) {
    const QString fallback = QStringLiteral("Tavo Transcription");
    if (!sourcePath) return fallback;
    const QString fileName = QFileInfo(*sourcePath).fileName();
    // Only the last extension goes ("Call.part1.m4a" keeps "Call.part1"); a name that is all
    // extension, such as ".m4a", is a hidden file's name and stays whole.
    const qsizetype dot = fileName.lastIndexOf(QLatin1Char('.'));
    QString name = dot > 0 ? fileName.left(dot) : fileName;
    // A file name may hold line breaks and other control characters; a proposed file name or
    // a Markdown heading may not.
    for (QChar& c : name)
        if (c.category() == QChar::Other_Control) c = QLatin1Char(' ');
    name = name.trimmed();
    return name.isEmpty() ? fallback : name;
}

QString suggestedFileName(FileTranscriptExportFormat format, const std::optional<QString>& sourcePath) {
    return baseName(sourcePath) + QLatin1Char('.') + fileExtension(format);
}

QByteArray plainTextData(const QString& text) {
    // The last line ends with a newline like every other, or tools read it as incomplete.
    QByteArray data = text.toUtf8();
    if (!data.isEmpty() && !data.endsWith('\n')) data += '\n';
    return data;
}

QByteArray markdownData(const QString& text, const QString& sourceName) {
    return (QStringLiteral("# ") + sourceName + QStringLiteral("\n\n") + text + QLatin1Char('\n')).toUtf8();
}

} // namespace tavo::FileTranscriptExport

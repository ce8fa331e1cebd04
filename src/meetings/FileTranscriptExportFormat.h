#pragma once

#include <QByteArray>
#include <QString>

#include <array>
#include <optional>

namespace tavo {

// The file transcription page's four exports, in the order of its format menu.
enum class FileTranscriptExportFormat { plainText, markdown, richText, pdf };

namespace FileTranscriptExport {

inline constexpr std::array<FileTranscriptExportFormat, 4> allFormats{
    FileTranscriptExportFormat::plainText, FileTranscriptExportFormat::markdown, FileTranscriptExportFormat::richText,
    FileTranscriptExportFormat::pdf};

// "plainText", "markdown", "richText", "pdf".
QString rawValue(FileTranscriptExportFormat format);
// The menu item, e.g. "Markdown (.md)".
QString title(FileTranscriptExportFormat format);
// "txt", "md", "rtf", "pdf".
QString fileExtension(FileTranscriptExportFormat format);
// The type the save dialog offers: "text/plain", "text/markdown", "application/rtf", "application/pdf".
QString mimeType(FileTranscriptExportFormat format);

// The name exports are called by: the source file's name without its extension, or
// "Tavo Transcription" without a source. Characters a file name or a heading cannot carry
// (control characters) become blanks.
QString baseName(const std::optional<QString>& sourcePath);
// The name the save dialog proposes: base name + "." + extension.
QString suggestedFileName(FileTranscriptExportFormat format, const std::optional<QString>& sourcePath);

// The text in UTF-8, its last line ended with a newline.
QByteArray plainTextData(const QString& text);
// "# " + source name + "\n\n" + text + "\n", in UTF-8.
QByteArray markdownData(const QString& text, const QString& sourceName);

} // namespace FileTranscriptExport
} // namespace tavo

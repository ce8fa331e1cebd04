#pragma once

#include "meetings/FileTranscriptExportFormat.h"

#include <QByteArray>
#include <QString>

// The bytes of a file transcript export. Rich text and PDF set the text in the interface font
// (Inter) at 13 pt; the PDF lays it out 540 pt wide with 32 pt margins and breaks it into
// 540 x 720 pt pages, so a long transcript is never cut off. Needs the GUI application (fonts).
namespace tavo::FileTranscriptDocument {

inline constexpr double pageWidth = 540;  // points
inline constexpr double pageHeight = 720; // points
inline constexpr double pageInset = 32;   // points, on every side
inline constexpr double fontSize = 13;    // points

// The export in `format`; `sourceName` heads the Markdown. Throws TavoError when the
// document cannot be made.
QByteArray data(FileTranscriptExportFormat format, const QString& text, const QString& sourceName);

QByteArray richText(const QString& text);
QByteArray pdf(const QString& text, const QString& documentTitle = {});

} // namespace tavo::FileTranscriptDocument

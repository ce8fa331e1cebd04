#pragma once

#include "meetings/MeetingTranscript.h"

#include <QString>

#include <array>

namespace tavo {

// The meeting page's four exports, in the order of its format menu.
enum class MeetingExportFormat { markdown, plainText, srt, vtt };

namespace MeetingExport {

inline constexpr std::array<MeetingExportFormat, 4> allFormats{
    MeetingExportFormat::markdown, MeetingExportFormat::plainText, MeetingExportFormat::srt, MeetingExportFormat::vtt};

// The menu item: "Markdown", "Plain Text", "SRT Captions", "WebVTT Captions".
QString title(MeetingExportFormat format);
// "md", "txt", "srt", "vtt".
QString fileExtension(MeetingExportFormat format);
// The transcript in that format, as a file's text: its last line ends with a newline.
QString content(const MeetingTranscript& transcript, MeetingExportFormat format);

// The menu's selected index as the page reads it: the extension clamps an index outside the
// menu to its nearest end, while the content is Markdown for anything but 1, 2 and 3.
QString fileExtensionForMenuIndex(int index);
QString contentForMenuIndex(const MeetingTranscript& transcript, int index);

// A title as a file name: every run of characters other than A-Z, a-z, 0-9, ".", "_" and "-"
// becomes one "-", "-" is trimmed from both ends, and `fallback` stands in when nothing is left.
QString safeFileName(const QString& title, const QString& fallback = QStringLiteral("Tavo-Meeting"));
// The name the save dialog proposes: the safe title with the format's extension.
QString suggestedFileName(const QString& title, int menuIndex);

} // namespace MeetingExport
} // namespace tavo

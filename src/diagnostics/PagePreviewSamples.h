#pragma once

#include "meetings/MeetingTranscript.h"

#include <QString>

// The sample data of the meeting and file page previews, built in memory.
namespace tavo::PagePreviewSamples {

// "Launch Planning", 38 s, four segments of two people who alternate.
MeetingTranscript meeting();
// "Launch Planning", 28 s: "You" once, then "Speaker 1" twice.
MeetingTranscript speakerEditorMeeting();
// The file the file page's preview names (never opened) and its one-sentence transcript.
inline const QString filePath = QStringLiteral("/tmp/Launch Interview.m4a");
QString fileTranscript();

} // namespace tavo::PagePreviewSamples

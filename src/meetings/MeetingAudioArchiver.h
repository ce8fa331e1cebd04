#pragma once

#include "meetings/MeetingAudioCapture.h"

#include <QDateTime>
#include <QString>

// Keeps the raw audio of a meeting when the user asked for it: one new folder per meeting under
// "<data folder>/Meetings", named "yyyy-MM-dd_HH-mm-ss-<safe title>", holding "microphone.wav"
// and, when system audio arrived, "system-audio.wav" (16 kHz mono 32-bit float, samples as
// captured). Nothing in Tavo reads the archive back.
namespace tavo::MeetingAudioArchiver {

// Writes the folder and the files and returns the folder's path. A second meeting saved with
// the same title in the same second gets its own folder with " (2)", " (3)" ... appended, so
// nothing is overwritten. Throws TavoError; files written before a failure stay in place, and a
// folder left empty by it goes.
// Writes hundreds of megabytes for a long meeting: call it off the main thread.
QString save(const MeetingAudioCapture& capture, const QString& title);
// The same into `meetingsFolder`, named for `now` (local time).
QString save(const MeetingAudioCapture& capture, const QString& title, const QString& meetingsFolder,
             const QDateTime& now);

// "<data folder>/Meetings".
QString meetingsFolder();
// "yyyy-MM-dd_HH-mm-ss-<safe title>", the safe title falling back to "Meeting".
QString folderName(const QString& title, const QDateTime& now);

} // namespace tavo::MeetingAudioArchiver

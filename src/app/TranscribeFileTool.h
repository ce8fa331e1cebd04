#pragma once

#include "platform/AudioFileLoader.h"

#include <QString>
#include <QStringList>

#include <functional>
#include <span>

namespace tavo {

// "tavo --transcribe-file <audio file>": decodes the file, transcribes it with the selected
// model and prints the text to standard output. Progress lines and errors go to standard
// error; the exit status is 0 on success and 1 on any failure.
int runTranscribeFileTool(const QStringList& arguments);

// The text of `track` from where it stands to its end, transcribed by `transcribe` a window at
// a time, as the Audio File page does: no more than a window (a few minutes) of the file is ever
// in memory, whatever its length. The windows' texts are joined by spaces, empty ones left out.
QString transcribeInWindows(AudioFileLoader::TrackReader& track,
                            const std::function<QString(std::span<const float>)>& transcribe);

// The line the tool writes to standard error when it had to skip damaged frames of the file.
QString damagedFramesWarning(int frames);

} // namespace tavo

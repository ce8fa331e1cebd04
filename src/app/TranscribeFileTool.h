#pragma once

#include <QString>
#include <QStringList>

namespace tavo {

// "tavo --transcribe-file <audio file>": decodes the file, transcribes it with the selected
// model and prints the text to standard output. Progress lines and errors go to standard
// error; the exit status is 0 on success and 1 on any failure.
int runTranscribeFileTool(const QStringList& arguments);

// The line the tool writes to standard error when it had to skip damaged frames of the file.
QString damagedFramesWarning(int frames);

} // namespace tavo

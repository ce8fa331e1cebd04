#pragma once

#include <QStringList>

namespace tavo {

// "tavo --transcribe-file <audio file>": decodes the file, transcribes it with the selected
// model and prints the text to standard output. Progress lines and errors go to standard
// error; the exit status is 0 on success and 1 on any failure.
int runTranscribeFileTool(const QStringList& arguments);

} // namespace tavo

#pragma once

#include "app/ToolOutput.h"

#include <QString>
#include <QStringList>

namespace tavo {

class ParakeetEngine;

// "tavo --transcribe-live-file <audio file>": replays the file through the live preview in
// 0.1 s chunks at the pace of speech, printing each partial transcript with the time it
// arrived. Needs a Parakeet model selected. Returns the exit status.
int runTranscribeLiveFile(const QString& path, ParakeetEngine& engine, const ToolOutput& output = {});
// The command-table handler, with the catalogue's engine.
int runTranscribeLiveFileTool(const QStringList& arguments);

} // namespace tavo

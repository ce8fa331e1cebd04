#pragma once

#include "app/ToolOutput.h"
#include "core/TranscriptionModel.h"
#include "platform/AudioFileLoader.h"

#include <vector>

namespace tavo {

class ParakeetEngine;

// The Parakeet branch of "tavo --transcribe-file": loads the model (fetching it when it is
// not in place), transcribes the samples off the main thread and prints the text. Returns
// the exit status: 0, or 1 after the error line.
int runTranscribeFile(TranscriptionModelID model, const std::vector<float>& samples, ParakeetEngine& engine,
                      const ToolOutput& output = {});
// The same for a file's track, read and transcribed a window at a time (see transcribeInWindows).
int runTranscribeFile(TranscriptionModelID model, AudioFileLoader::TrackReader& track, ParakeetEngine& engine,
                      const ToolOutput& output = {});

} // namespace tavo

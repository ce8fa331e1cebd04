/*
 * Wraps model loading and transcription in a job for runWhileMainLoopTurns and returns its result
 * as the exit status. The two overloads differ in their input: samples already in memory, or a
 * track that transcribeInWindows reads piece by piece while the job runs.
 */
#include "app/TranscribeFileTask.h"

#include "app/MainLoopTask.h"
#include "app/TranscribeFileTool.h"
#include "speech/ParakeetTranscriber.h"

namespace tavo {

int runTranscribeFile(TranscriptionModelID model, const std::vector<float>& samples, ParakeetEngine& engine,
                      const ToolOutput& output) {
    return runWhileMainLoopTurns([&] {
        // The catch sits inside the job, so a failure becomes the error line and status 1 instead
        // of leaving the job as an exception.
        try {
            const auto transcriber = ParakeetTranscriber::load(model, engine);
            output.line(transcriber->transcribe(samples));
            return 0;
        } catch (...) {
            output.errorLine(std::current_exception());
            return 1;
        }
    });
}

int runTranscribeFile(TranscriptionModelID model, AudioFileLoader::TrackReader& track, ParakeetEngine& engine,
                      const ToolOutput& output) {
    return runWhileMainLoopTurns([&] {
        try {
            const auto transcriber = ParakeetTranscriber::load(model, engine);
            output.line(transcribeInWindows(
                track, [&](std::span<const float> window) { return transcriber->transcribe(window); }));
            return 0;
        } catch (...) {
            output.errorLine(std::current_exception());
            return 1;
        }
    });
}

} // namespace tavo

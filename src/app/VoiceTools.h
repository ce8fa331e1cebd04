#pragma once

#include "app/ToolOutput.h"
#include "voice/VoiceModelStore.h"
#include "voice/VoiceSynthesisRuntime.h"

#include <QStringList>
#include <QUrl>

#include <cstdint>
#include <memory>
#include <optional>
#include <vector>

namespace tavo {

// The voice tools of the command line. Each returns the process's exit status; the
// arguments are the whole command line (program, option, parameters). Handlers that need a
// voice runtime take one, so the command table passes the real runtime and tests another.

// "--create-local-voice-profile WAV [NAME] --confirm-own-voice [--replace]": saves the voice
// from a recording of 8 s or more. Cloning a voice needs its owner's consent, so the flag is
// required, and an existing voice is only replaced when asked.
int runCreateLocalVoiceProfile(const QStringList& arguments, const ToolOutput& output = {});
// "--download-local-voice-model": installs (or verifies) the voice model, printing every 5 %.
int runDownloadLocalVoiceModel(const QStringList& arguments, const ToolOutput& output = {});
int runDownloadLocalVoiceModel(const ToolOutput& output, const QUrl& hub, const std::vector<VoiceModelFile>& manifest);
// "--synthesize-local-voice TEXT": reads TEXT in the saved voice into a WAV file.
int runSynthesizeLocalVoice(const QStringList& arguments, std::shared_ptr<VoiceSynthesisRuntime> runtime,
                            const ToolOutput& output = {});
// "--analyze-voice-consistency WAV TIME…": compares the level and the voice of the sections
// of a generated recording cut at the given times (seconds, finite and ascending).
int runAnalyzeVoiceConsistency(const QStringList& arguments, std::shared_ptr<VoiceSynthesisRuntime> runtime,
                               const ToolOutput& output = {});

// "--self-test-voice-generation-routing TEXT": times one generation in the saved voice,
// reporting every section on standard error, and prints the file's path.
int runSelfTestVoiceGenerationRouting(const QStringList& arguments, std::shared_ptr<VoiceSynthesisRuntime> runtime,
                                      const ToolOutput& output = {});

// The command-table handlers, with the real voice runtime.
int runSynthesizeLocalVoiceTool(const QStringList& arguments);
int runSelfTestVoiceGenerationRoutingTool(const QStringList& arguments);
int runAnalyzeVoiceConsistencyTool(const QStringList& arguments);

// The download tool's progress lines: a line when the percentage has grown by 5 or more
// since the last line, or first reaches 100.
class VoiceDownloadPercentPrinter {
public:
    std::optional<QString> lineFor(std::int64_t completedBytes, std::int64_t totalBytes);

private:
    long long lastPrinted_ = -1;
};

} // namespace tavo

#include "app/CommandTable.h"

#include "app/TranscribeFileTool.h"
#include "app/TranscribeLiveFileTool.h"
#include "app/VoiceStudioPreview.h"
#include "app/VoiceTools.h"

namespace tavo {

std::span<const CommandRow> commandTable() {
    static const std::vector<CommandRow> rows = {
        {{QStringLiteral("--analyze-voice-consistency")}, 5, CommandKind::task, runAnalyzeVoiceConsistencyTool, true},
        {{QStringLiteral("--create-local-voice-profile")},
         3,
         CommandKind::inlineTool,
         [](const QStringList& arguments) { return runCreateLocalVoiceProfile(arguments); },
         true},
        {{QStringLiteral("--download-local-voice-model")},
         2,
         CommandKind::task,
         [](const QStringList& arguments) { return runDownloadLocalVoiceModel(arguments); },
         true},
        {{QStringLiteral("--preview-voice-studio")}, 2, CommandKind::preview, runPreviewVoiceStudio},
        {{QStringLiteral("--synthesize-local-voice")}, 3, CommandKind::task, runSynthesizeLocalVoiceTool, true},
        {{QStringLiteral("--transcribe-live-file")}, 3, CommandKind::task, runTranscribeLiveFileTool, true},
        {{QStringLiteral("--transcribe-file")}, 3, CommandKind::inlineTool, runTranscribeFileTool, true},
    };
    return rows;
}

} // namespace tavo

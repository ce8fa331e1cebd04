/*
 * Ties the command-line options to the handlers that run them. matchCommand, given these rows,
 * compares element 1 of the arguments with the rows' options and hands back a pointer to the first
 * fitting row, which carries the handler with the kind and flags that tell how to run it. Because
 * options are compared whole, --preview-meeting does not catch --preview-meeting-speakers, and as
 * no option appears in two rows, their order does not change which one is found.
 */
#include "app/CommandTable.h"

#include "app/SettingsServicesForDesktop.h"
#include "app/TranscribeFileTool.h"
#include "app/TranscribeLiveFileTool.h"
#include "app/VoiceTools.h"
#include "diagnostics/DiagnosticCommands.h"

namespace tavo {

std::span<const CommandRow> commandTable() {
    using K = CommandKind;
    // The fields are positional: options, minimum arguments, kind, handler, headless, isolated.
    // The last two default to false, so a row that must be isolated has to spell out headless as
    // well. The minimum counts the program and the option: 5 for --analyze-voice-consistency asks
    // for three parameters, and --transcribe-file without a file gives 2 of its 3, finds no row
    // and counts as a normal start. Kind does not imply isolation: --benchmark-postprocessing is a
    // tool with the flag set, while the tasks and inline tools leave it false.
    static const std::vector<CommandRow> rows = {
        {{QStringLiteral("--analyze-voice-consistency")}, 5, K::task, runAnalyzeVoiceConsistencyTool, true},
        {{QStringLiteral("--preview-ready-home")}, 2, K::preview, runPreviewReadyHome, false, true},
        {{QStringLiteral("--preview-dictation"), QStringLiteral("--preview-dictation-listening")},
         2,
         K::preview,
         runPreviewDictation,
         false,
         true},
        {{QStringLiteral("--preview-voice-studio")}, 2, K::preview, runPreviewVoiceStudio, false, true},
        {{QStringLiteral("--preview-file-transcription")}, 2, K::preview, runPreviewFileTranscription, false, true},
        {{QStringLiteral("--preview-file-transcription-empty")},
         2,
         K::preview,
         runPreviewEmptyFileTranscription,
         false,
         true},
        {{QStringLiteral("--preview-meeting")}, 2, K::preview, runPreviewMeeting, false, true},
        {{QStringLiteral("--preview-meeting-speakers")}, 2, K::preview, runPreviewMeetingSpeakers, false, true},
        {{QStringLiteral("--preview-personalization")}, 2, K::preview, runPreviewPersonalization, false, true},
        {{QStringLiteral("--preview-history")}, 2, K::preview, runPreviewHistory, false, true},
        {{QStringLiteral("--preview-dictionary")}, 2, K::preview, runPreviewDictionary, false, true},
        {{QStringLiteral("--self-test-splash-artwork")}, 3, K::selfTest, runSelfTestSplashArtwork, true, true},
        {{QStringLiteral("--self-test-voice-studio-hero")}, 3, K::selfTest, runSelfTestVoiceStudioHero, true, true},
        {{QStringLiteral("--self-test-voice-enrollment")}, 3, K::selfTest, runSelfTestVoiceEnrollment, true, true},
        {{QStringLiteral("--self-test-waveform-audio")}, 3, K::selfTest, runSelfTestWaveformAudio, true, true},
        {{QStringLiteral("--create-local-voice-profile")},
         3,
         K::inlineTool,
         [](const QStringList& arguments) { return runCreateLocalVoiceProfile(arguments); },
         true},
        {{QStringLiteral("--download-local-voice-model")},
         2,
         K::task,
         [](const QStringList& arguments) { return runDownloadLocalVoiceModel(arguments); },
         true},
        {{QStringLiteral("--synthesize-local-voice")}, 3, K::task, runSynthesizeLocalVoiceTool, true},
        {{QStringLiteral("--self-test-features")}, 2, K::selfTest, runSelfTestFeatures, true, true},
        {{QStringLiteral("--preview-waveform")}, 2, K::preview, runPreviewWaveform, false, true},
        {{QStringLiteral("--preview-signal-meter")}, 2, K::preview, runPreviewSignalMeter, false, true},
        {{QStringLiteral("--preview-full-transcript")}, 2, K::preview, runPreviewFullTranscript, false, true},
        {{QStringLiteral("--preview-model-preparation")}, 2, K::preview, runPreviewModelPreparation, false, true},
        // Times a generation in the user's own saved voice, so it reads their voice, not scratch data.
        {{QStringLiteral("--self-test-voice-generation-routing")},
         3,
         K::tool,
         runSelfTestVoiceGenerationRoutingTool,
         true},
        {{QStringLiteral("--preview-checkup-model-preparation")},
         2,
         K::preview,
         runPreviewCheckupModelPreparation,
         false,
         true},
        {{QStringLiteral("--self-test-hud")}, 2, K::selfTest, runSelfTestHUD, true, true},
        {{QStringLiteral("--self-test-transient-hud")}, 2, K::selfTest, runSelfTestTransientHUD, true, true},
        {{QStringLiteral("--preview-settings")}, 2, K::preview, runPreviewSettings, false, true},
        {{QStringLiteral("--benchmark-postprocessing")}, 2, K::tool, runBenchmarkPostProcessing, true, true},
        {{QStringLiteral("--transcribe-live-file")}, 3, K::task, runTranscribeLiveFileTool, true},
        {{QStringLiteral("--transcribe-file")}, 3, K::inlineTool, runTranscribeFileTool, true},
    };
    // The span points into the static vector, which is built on the first call and lives until the
    // process ends, so the span and a row pointer from matchCommand stay valid.
    return rows;
}

} // namespace tavo

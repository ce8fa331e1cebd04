/*
 * Holds the ordered table of feature checks and the runner that turns them into a process-style
 * result. The runner calls the checks one after another, and a check reports failure only by
 * throwing. The first exception is written to the error stream and ends the run with 1, while a
 * full pass writes one summary line to the output stream and gives 0.
 */
#include "diagnostics/FeatureRun.h"

#include "core/ErrorLine.h"
#include "diagnostics/FeatureDiagnostics.h"
#include "diagnostics/WindowInteractionChecks.h"

#include <vector>

namespace tavo {

// The table is built on the first call and lives until the program ends, so the returned span
// stays valid.
std::span<const FeatureCheck> featureChecks() {
    namespace F = FeatureDiagnostics;
    // The parameter type picks the argument-free overload of checks that also have a form with
    // arguments.
    const auto check = [](const char* name, void (*run)()) { return FeatureCheck{QString::fromLatin1(name), run}; };
    // The fixed order of the feature self-test, which the first failure ends; its verdicts are
    // compared run to run, so a check keeps its place. The workbench check takes its own (16)
    // between checkPhraseBoundaries and checkWindowInteractions once it is part of the build.
    static const std::vector<FeatureCheck> checks = {
        check("checkDarkOnlyAppearance", &F::checkDarkOnlyAppearance),
        check("checkCorrectionMemory", &F::checkCorrectionMemory),
        check("checkVoiceSnippets", &F::checkVoiceSnippets),
        check("checkContextVocabulary", &F::checkContextVocabulary),
        check("checkMeetingExports", &F::checkMeetingExports),
        check("checkFileTranscriptExports", &F::checkFileTranscriptExports),
        check("checkDictationMenuCopy", &F::checkDictationMenuCopy),
        check("checkTavoCheckup", &F::checkTavoCheckup),
        check("checkUndoAndRetry", &F::checkUndoAndRetry),
        check("checkDictationTransientRecovery", &F::checkDictationTransientRecovery),
        check("checkShortcutReleaseRecovery", &F::checkShortcutReleaseRecovery),
        check("checkMeetingCapturePrivacy", &F::checkMeetingCapturePrivacy),
        check("checkSupportBundle", &F::checkSupportBundle),
        check("checkFootprints", &F::checkFootprints),
        check("checkPhraseBoundaries", &F::checkPhraseBoundaries),
        check("checkGuidedWorkbench", &F::checkGuidedWorkbench),
        check("checkWindowInteractions", &F::checkWindowInteractions),
        check("checkVoiceStudio", &F::checkVoiceStudio),
        check("checkModelFileIntegrity", &F::checkModelFileIntegrity),
        check("checkVoiceSectionJoining", &F::checkVoiceSectionJoining),
    };
    return checks;
}

// The checks are passed in, so any list can be run. An empty one counts as passed.
int runFeatureChecks(std::span<const FeatureCheck> checks, std::FILE* out, std::FILE* err) {
    for (const FeatureCheck& check : checks) {
        try {
            check.run();
        } catch (...) {
            writeText(err, errorLine(std::current_exception()));
            return 1;
        }
    }
    // The summary is fixed text and does not follow the list that was passed in.
    writeText(out, QStringLiteral("Tavo feature diagnostics passed: checkup, undo/retry, privacy, support, Footprints, "
                                  "selection, learning, meetings, voice halo, signal meter, and Voice Studio\n"));
    return 0;
}

} // namespace tavo

/*
 * Turns the dictation state, the last checkup result and the current activity into one line of
 * text with its colour. An activity is considered first, then the dictation state decides, and the
 * checkup matters only when dictation is idle.
 */
#include "workbench/WorkbenchReadiness.h"

#include "ui/TavoPalette.h"

namespace tavo {

WorkbenchReadiness WorkbenchReadiness::of(DictationState state, const std::optional<TavoCheckupSnapshot>& snapshot,
                                          WorkbenchActivity activity) {
    namespace P = TavoPalette;
    // Dictation outranks an activity: recording during a meeting gives "Listening", while
    // loadingModel during a meeting gives "Meeting in progress".
    const bool dictating = state == DictationState::recording || state == DictationState::transcribing;
    if (!dictating && activity == WorkbenchActivity::meeting)
        return {QStringLiteral("● Meeting in progress"), P::accentText()};
    if (!dictating && activity == WorkbenchActivity::voiceRecording)
        return {QStringLiteral("● Recording voice"), P::accentText()};
    switch (state) {
    case DictationState::noModel: return {QStringLiteral("● Model unavailable"), P::khaki()};
    case DictationState::loadingModel: return {QStringLiteral("● Loading model"), P::khaki()};
    case DictationState::idle:
        // A checkup that has not been run counts as incomplete, just like a failed one.
        if (snapshot && snapshot->allPassed()) return {QStringLiteral("● Ready"), P::accentText()};
        return {QStringLiteral("● Checkup incomplete"), P::khaki()};
    case DictationState::recording: return {QStringLiteral("● Listening"), P::accentText()};
    case DictationState::transcribing: return {QStringLiteral("● Transcribing"), P::khaki()};
    }
    // Reached only by a state that has no case above.
    return initial();
}

WorkbenchReadiness WorkbenchReadiness::initial() { return {QStringLiteral("● Ready"), TavoPalette::accentText()}; }

} // namespace tavo

/*
 * Turns one set of facts into the status menu's texts and flags, keeping no state of its own. The
 * model title and the undo and retry flags are set first, then the switch fills in the state line
 * and the hands-free item. A field that a state does not set keeps its default from
 * StatusMenuPresentation.
 */
#include "app/StatusMenuRendering.h"

namespace tavo {

StatusMenuPresentation statusMenuPresentation(const StatusMenuFacts& facts) {
    StatusMenuPresentation p;
    p.modelTitle = QStringLiteral("Model: ") + displayName(facts.model);
    const bool idle = facts.state == DictationState::idle;
    // Undo needs the inserted text still to be there, retry only that something was inserted: with
    // hasLastInsertion true and lastInsertionIsPresent false, retry is offered and undo is not.
    p.undoEnabled = idle && facts.hasLastInsertion && facts.lastInsertionIsPresent;
    p.retryEnabled = idle && facts.hasLastInsertion;
    const QString start = StatusMenu::handsFreeTitle(QStringLiteral("Start Hands-Free Dictation"));

    switch (facts.state) {
    case DictationState::noModel:
        p.stateTitle = QStringLiteral("Model unavailable — open Settings");
        p.prepareModelAgainVisible = true;
        p.stateOpensModels = true;
        p.toggleEnabled = false;
        break;
    case DictationState::loadingModel:
        p.stateTitle = QStringLiteral("Loading model…");
        p.stateOpensModels = true;
        p.toggleEnabled = false;
        break;
    case DictationState::idle:
        // The order is a priority: an active private session hides a session problem, and the
        // shortcut line appears only when neither applies.
        if (facts.privateSessionActive)
            p.stateTitle = QStringLiteral("Private Session — no history or learning");
        else if (!facts.sessionProblem.isEmpty())
            p.stateTitle = facts.sessionProblem;
        else
            p.stateTitle =
                QStringLiteral("Configured shortcut: ") + configuredInstruction(facts.activationMode, facts.shortcut);
        p.toggleTitle = start;
        p.toggleEnabled = true;
        break;
    case DictationState::recording: {
        const QString prefix = facts.privateSessionActive ? QStringLiteral("Recording privately… ")
                                                          : QStringLiteral("Recording locally… ");
        const QString key = facts.shortcut.displayString();
        // For a key displayed as F9 the line says "Press F9 again to stop…" in toggle mode and
        // "Release F9 to stop…" otherwise.
        const QString action = facts.activationMode == ActivationMode::toggle
                                   ? QStringLiteral("Press ") + key + QStringLiteral(" again")
                                   : QStringLiteral("Release ") + key;
        p.stateTitle = prefix + action + QStringLiteral(" to stop and insert, or use the hands-free action below.");
        p.toggleTitle = StatusMenu::handsFreeTitle(QStringLiteral("Stop Hands-Free Dictation & Insert"));
        p.toggleEnabled = true;
        break;
    }
    case DictationState::transcribing:
        p.stateTitle = QStringLiteral("Transcribing…");
        // Title and enabled flag hang on the same fact, so an item that cannot be chosen reads as
        // progress, not as an offer.
        p.toggleTitle = facts.zeroWaitChaining
                            ? StatusMenu::handsFreeTitle(QStringLiteral("Start Another Hands-Free Dictation"))
                            : QStringLiteral("Transcribing…");
        p.toggleEnabled = facts.zeroWaitChaining;
        break;
    }
    return p;
}

} // namespace tavo

/*
 * Turns a checkup snapshot into the words and flags shown in the Checkup. passes() holds the rule
 * for each check, and both the remaining count and the rows start from it, so a change there
 * reaches both. The functions keep no state; the two fixed rows for a running test or practice
 * ignore the snapshot, and the caller decides when to show them.
 */
#include "workbench/TavoCheckupReadiness.h"

namespace tavo::TavoCheckupReadiness {

namespace {

// Guidance and the action button appear only on failure; a passed row carries neither.
TavoCheckupRowState permission(bool passed, const QString& guidance) {
    if (passed) return {true, QStringLiteral("Allowed"), std::nullopt, false};
    return {false, QStringLiteral("Action needed"), guidance, true};
}

} // namespace

// A new check needs a case here as well as an entry in allChecks, or it will count as failed or
// not be counted. The final return is reached only by a value outside the enum.
bool passes(Check check, const TavoCheckupSnapshot& s) {
    switch (check) {
    case Check::microphone: return s.microphoneAuthorized;
    case Check::liveInput: return s.inputResponding;
    case Check::accessibility: return s.accessibilityAuthorized;
    case Check::model: return s.modelStatus.isReady();
    case Check::shortcut: return s.shortcutVerified;
    case Check::firstDictation: return s.firstDictationCompleted;
    }
    return false;
}

// With only the microphone and live input passing, the other four checks each add one and the
// result is 4.
int remaining(const TavoCheckupSnapshot& snapshot) {
    int count = 0;
    for (const Check check : allChecks)
        count += passes(check, snapshot) ? 0 : 1;
    return count;
}

QString remainingText(int remaining) {
    // Zero and negative counts both read as ready; exactly 1 takes the singular.
    if (remaining <= 0) return QStringLiteral("Tavo is ready");
    return QString::number(remaining) +
           (remaining == 1 ? QStringLiteral(" setup check remaining") : QStringLiteral(" setup checks remaining"));
}

// Each case returns a complete row, so nothing of an earlier state has to be cleared by the
// caller.
TavoCheckupRowState rowState(Check check, const TavoCheckupSnapshot& snapshot, ActivationMode mode,
                             const DictationShortcut& shortcut, const QString& microphoneSettings) {
    const bool passed = passes(check, snapshot);
    switch (check) {
    case Check::microphone:
        // No desktop here asks whether an application may use the microphone: what fails is a
        // missing, muted or unchosen one, set where the row's action leads.
        return permission(passed,
                          QStringLiteral("Connect a microphone, then choose and unmute it in %1.")
                              .arg(microphoneSettings.isEmpty() ? QStringLiteral("your desktop's sound settings")
                                                                : microphoneSettings));
    case Check::liveInput:
        if (passed) return {true, QStringLiteral("Signal detected"), std::nullopt, false};
        return {false, QStringLiteral("Waiting for sound"),
                QStringLiteral("Speak normally. The input meter above should move."), false};
    case Check::accessibility:
        return permission(passed, QStringLiteral("Allow Tavo to insert dictated text into other apps."));
    case Check::model: {
        using K = ModelPreparationStatus::Kind;
        const QString detail = snapshot.modelStatus.checkupDetail();
        // A download or a load under way needs no action: it finishes on its own.
        const bool needsChoice =
            snapshot.modelStatus.kind() == K::unavailable || snapshot.modelStatus.kind() == K::failed;
        // A ready model and one still being prepared share this return and differ in `passed` and
        // the detail text. Only an unavailable or failed model gets guidance and a button.
        if (!needsChoice) return {passed, detail, std::nullopt, false};
        return {false, detail, QStringLiteral("Choose and download a speech model before dictating."), true};
    }
    case Check::shortcut:
        if (passed) return {true, QStringLiteral("Verified"), std::nullopt, false};
        return {false, QStringLiteral("Needs a quick test"),
                QStringLiteral("Click Test shortcut. ") + shortcutTestInstruction(mode, shortcut) +
                    QStringLiteral(" Tavo will confirm it works."),
                true};
    case Check::firstDictation:
        if (passed) return {true, QStringLiteral("Completed"), std::nullopt, false};
        return {false, QStringLiteral("Try it once"),
                QStringLiteral("Use the guided field beside these checks to confirm text appears."), true};
    }
    return {};
}

// The row stays failed and hides its button while the test waits, so the action isn't offered
// again in the meantime.
TavoCheckupRowState shortcutTestArmed(ActivationMode mode, const DictationShortcut& shortcut) {
    return {false, QStringLiteral("Waiting"),
            shortcutTestInstruction(mode, shortcut) + QStringLiteral(" Tavo will mark this check complete."), false};
}

TavoCheckupRowState practiceRunning() {
    return {false, QStringLiteral("In progress"),
            QStringLiteral("Speak, then click Stop & Insert. Your text will appear in the field."), false};
}

} // namespace tavo::TavoCheckupReadiness

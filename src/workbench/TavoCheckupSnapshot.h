#pragma once

#include "core/ModelPreparationStatus.h"

namespace tavo {

// The six readiness checks the Checkup, the home page and the workbench's readiness line share.
struct TavoCheckupSnapshot {
    bool microphoneAuthorized = false;
    bool inputResponding = false;
    bool accessibilityAuthorized = false;
    ModelPreparationStatus modelStatus = ModelPreparationStatus::unavailable(TranscriptionModelID::parakeetEnglish);
    bool shortcutVerified = false;
    bool firstDictationCompleted = false;

    // Every check passed: the model is ready and the five flags are true.
    bool allPassed() const {
        return microphoneAuthorized && inputResponding && accessibilityAuthorized && modelStatus.isReady() &&
               shortcutVerified && firstDictationCompleted;
    }
    friend bool operator==(const TavoCheckupSnapshot&, const TavoCheckupSnapshot&) = default;
};

} // namespace tavo

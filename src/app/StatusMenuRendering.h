#pragma once

#include "app/StatusMenu.h"
#include "core/DictationShortcut.h"
#include "core/SettingTypes.h"
#include "core/TranscriptionModel.h"
#include "dictation/DictationController.h"

namespace tavo {

// What the status menu's state-dependent lines are made from.
struct StatusMenuFacts {
    DictationState state = DictationState::loadingModel;
    bool privateSessionActive = false;
    bool hasLastInsertion = false;
    bool lastInsertionIsPresent = false;
    bool zeroWaitChaining = true;
    ActivationMode activationMode = ActivationMode::hold;
    DictationShortcut shortcut;
    TranscriptionModelID model = TranscriptionModelID::parakeetEnglish;
    // Why this session cannot hear shortcuts or paste; shown in place of the shortcut line.
    QString sessionProblem;
};

// The menu's lines for one dictation state: the state line, the model line, the hands-free
// item's title and whether it can be chosen, and undo and retry (only when idle).
StatusMenuPresentation statusMenuPresentation(const StatusMenuFacts& facts);

} // namespace tavo

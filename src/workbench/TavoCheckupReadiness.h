#pragma once

#include "core/SettingTypes.h"
#include "workbench/TavoCheckupSnapshot.h"

#include <QString>

#include <array>
#include <optional>

namespace tavo {

// What one Checkup row shows: its dot, its state word, the guidance while it fails and whether
// its button leads to the fix.
struct TavoCheckupRowState {
    bool passed = false;
    QString detail;
    std::optional<QString> guidance;
    bool showsAction = false;

    friend bool operator==(const TavoCheckupRowState&, const TavoCheckupRowState&) = default;
};

// The six checks in the order the Checkup lists them, and how each reads for a snapshot.
namespace TavoCheckupReadiness {

enum class Check { microphone, liveInput, accessibility, model, shortcut, firstDictation };
inline constexpr std::array allChecks{Check::microphone, Check::liveInput, Check::accessibility,
                                      Check::model,      Check::shortcut,  Check::firstDictation};

bool passes(Check check, const TavoCheckupSnapshot& snapshot);
// 0 … 6
int remaining(const TavoCheckupSnapshot& snapshot);
// "Tavo is ready", "1 setup check remaining", "6 setup checks remaining".
QString remainingText(int remaining);

// `mode` and `shortcut` word the shortcut row's guidance; `microphoneSettings` names where the
// microphone row's action leads ("Sound Settings"), or is empty when this desktop has no such page.
TavoCheckupRowState rowState(Check check, const TavoCheckupSnapshot& snapshot, ActivationMode mode,
                             const DictationShortcut& shortcut, const QString& microphoneSettings = {});
// The shortcut row while its test waits for a press, and the practice row while it runs.
TavoCheckupRowState shortcutTestArmed(ActivationMode mode, const DictationShortcut& shortcut);
TavoCheckupRowState practiceRunning();

} // namespace TavoCheckupReadiness
} // namespace tavo

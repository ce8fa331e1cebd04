#pragma once

#include "core/DictationState.h"
#include "workbench/TavoCheckupSnapshot.h"

#include <QColor>
#include <QString>

#include <optional>

namespace tavo {

// A recording of the workbench's own pages that holds the microphone apart from dictation.
enum class WorkbenchActivity { none, meeting, voiceRecording };

// The context bar's readiness line: what the engine is doing, and whether the Checkup passed.
struct WorkbenchReadiness {
    QString text;
    QColor color;

    // A running meeting or voice recording is named while no dictation is under way.
    static WorkbenchReadiness of(DictationState state, const std::optional<TavoCheckupSnapshot>& snapshot,
                                 WorkbenchActivity activity = WorkbenchActivity::none);
    // Shown before the first state arrives.
    static WorkbenchReadiness initial();
};

} // namespace tavo

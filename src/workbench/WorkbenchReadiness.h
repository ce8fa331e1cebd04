#pragma once

#include "core/DictationState.h"
#include "workbench/TavoCheckupSnapshot.h"

#include <QColor>
#include <QString>

#include <optional>

namespace tavo {

// The context bar's readiness line: what the engine is doing, and whether the Checkup passed.
struct WorkbenchReadiness {
    QString text;
    QColor color;

    static WorkbenchReadiness of(DictationState state, const std::optional<TavoCheckupSnapshot>& snapshot);
    // Shown before the first state arrives.
    static WorkbenchReadiness initial();
};

} // namespace tavo

#pragma once

#include "platform/FocusedTextAccess.h"

#include <QString>

#include <optional>

namespace tavo::ExactInsertionUndoPlanner {

// The range to remove to take back an insertion exactly: the inserted text must sit right
// before the caret, with nothing selected. Lengths and offsets in UTF-16 units; the text
// matches under Unicode canonical equivalence. Nothing when it is not there (the user has
// typed after it, moved the caret, or selected something).
std::optional<TextRange> range(const QString& insertedText, const QString& currentValue, TextRange selection);

} // namespace tavo::ExactInsertionUndoPlanner

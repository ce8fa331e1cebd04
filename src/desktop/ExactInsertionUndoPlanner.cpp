/*
 * Takes the units just before the caret, as many as were inserted, and gives their range if they
 * match the inserted text.
 */
#include "desktop/ExactInsertionUndoPlanner.h"

namespace tavo::ExactInsertionUndoPlanner {

std::optional<TextRange> range(const QString& insertedText, const QString& currentValue, TextRange selection) {
    if (insertedText.isEmpty() || selection.length != 0) return std::nullopt;
    const std::int64_t length = insertedText.size();
    const std::int64_t caret = selection.location;
    // Keeps the slice inside the value, whose caret is supplied separately. With five units
    // inserted, a caret at 12 gives 7 to 12, and one at 4 gives nothing.
    if (caret < length || currentValue.size() < caret) return std::nullopt;
    const QString candidate = currentValue.mid(caret - length, length);
    if (candidate.normalized(QString::NormalizationForm_C) != insertedText.normalized(QString::NormalizationForm_C)) {
        return std::nullopt;
    }
    return TextRange{caret - length, length};
}

} // namespace tavo::ExactInsertionUndoPlanner

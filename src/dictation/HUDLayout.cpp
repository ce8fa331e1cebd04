/*
 * Works out the overlay's texts, sizes and progress values from plain inputs, without touching a
 * widget or keeping state.
 */
#include "dictation/HUDLayout.h"

#include "core/Graphemes.h"

#include <algorithm>
#include <cmath>
#include <vector>

namespace tavo::HUDLayout {
namespace {

// Start offsets of every user-perceived character, so a cut never splits an accent or an emoji.
std::vector<qsizetype> characterStarts(const QString& text) {
    std::vector<qsizetype> starts;
    // The pieces are views into `text` itself, so subtracting the pointers gives each one's UTF-16
    // offset.
    for (QStringView character : Graphemes::split(text))
        starts.push_back(character.data() - text.data());
    return starts;
}

} // namespace

QString transcriptDisplayText(const std::optional<QString>& transcript, const QString& shortcutDisplayString) {
    if (!transcript || transcript->isEmpty())
        return QStringLiteral("Speak now · ") + shortcutDisplayString + QStringLiteral(" to stop and insert");
    // Cheap exit for the common short transcript: UTF-16 units never undercount characters.
    if (transcript->size() <= transcriptTailLength) return *transcript;
    const std::vector<qsizetype> starts = characterStarts(*transcript);
    if (starts.size() <= std::size_t(transcriptTailLength)) return *transcript;
    // With 225 characters the first 5 are dropped and the text resumes at starts[5], behind the
    // ellipsis.
    return QStringLiteral("…") + transcript->mid(starts[starts.size() - transcriptTailLength]);
}

QSizeF messageSize(double textWidth, bool hasLogo) {
    // A text 100 wide gives 191 with the logo; without it 154 is raised to the minimum of 180.
    return {std::max(textWidth + 54 + (hasLogo ? 37 : 0), minimumMessageWidth), messageHeight};
}

ModelStatusLine modelStatusLine(const ModelPreparationStatus& status) {
    ModelStatusLine line;
    line.title = status.compactTitle();
    line.showsProgress = status.kind() == ModelPreparationStatus::Kind::downloading;
    line.size = QSizeF(410, line.showsProgress ? 70 : 56);
    if (line.showsProgress) {
        const double fraction = status.fraction();
        // NaN is caught first because clamp would pass it through; other values outside the range
        // end at 0 or 1.
        line.progress = std::isnan(fraction) ? 0 : std::clamp(fraction, 0.0, 1.0);
        line.accessibleValue = QStringLiteral("%1 percent").arg(ModelPreparationStatus::percentage(status.fraction()));
    }
    return line;
}

} // namespace tavo::HUDLayout

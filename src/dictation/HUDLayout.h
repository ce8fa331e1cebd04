#pragma once

#include "core/ModelPreparationStatus.h"

#include <QSizeF>
#include <QString>

#include <optional>

namespace tavo::HUDLayout {

// Panel sizes of the presentations whose size does not depend on their text.
inline constexpr QSizeF transcriptSize{410, 66};
inline constexpr QSizeF waveformSize{82, 82};
inline constexpr QSizeF signalMeterSize{118, 64};
inline constexpr double minimumMessageWidth = 180;
inline constexpr double messageHeight = 54;

// Characters (as the user sees them) of a live transcript kept on the second line.
inline constexpr int transcriptTailLength = 220;

// The second line while listening or transcribing: a hint naming the shortcut when there is no
// transcript yet, otherwise the transcript's newest 220 characters behind "…".
QString transcriptDisplayText(const std::optional<QString>& transcript, const QString& shortcutDisplayString);

// A one-line message panel: wide enough for its text, the margins and (when shown) the logo.
QSizeF messageSize(double textWidth, bool hasLogo);

// The model's preparation status as the overlay shows it.
struct ModelStatusLine {
    QString title;
    bool showsProgress = false;
    double progress = 0;     // 0...1, meaningful while showsProgress
    QString accessibleValue; // "42 percent" while downloading
    QSizeF size;
};
ModelStatusLine modelStatusLine(const ModelPreparationStatus& status);

} // namespace tavo::HUDLayout

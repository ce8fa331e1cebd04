#pragma once

#include <QMargins>

namespace tavo {

// The layout numbers the pages share, beside the palette, so a page and its neighbours keep the
// same distances.
namespace TavoMetrics {
// A page's distance from the window's edges, or from the workbench's sidebar and tab rail.
inline constexpr int pageMargin = 24;
inline constexpr QMargins pageInsets{pageMargin, pageMargin, pageMargin, pageMargin};
// The content of a card (a titled settings group, a summary card) inside its border.
inline constexpr QMargins cardInsets{22, 20, 22, 20};
// A card's corners.
inline constexpr qreal cardCornerRadius = 10;
// The content of a compact card (a capture status, a learning section, a note row).
inline constexpr QMargins compactCardInsets{14, 12, 14, 12};
// A table or text view inside an outlined surface, clear of its 1-wide border.
inline constexpr QMargins insideOutline{1, 1, 1, 1};
} // namespace TavoMetrics

} // namespace tavo

#pragma once

#include <QImage>

namespace tavo {

// The pictures the overlay shows; either may be null, and the overlay then does without it.
struct OverlayArtwork {
    QImage logo; // the application icon beside the text
    QImage mark; // the maker's mark inside the voice halo, square

    // "MenuBarIcon" and "CorvantleTechnologies" from the program's own resources.
    static OverlayArtwork fromBundle();
};

// The largest square of `image` anchored at its top-left corner; null for a null image.
QImage squareMark(const QImage& image);

} // namespace tavo

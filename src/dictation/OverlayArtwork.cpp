/*
 * Loads the overlay's two pictures from the program's resources, cropping the mark to a square and
 * leaving the logo as it is.
 */
#include "dictation/OverlayArtwork.h"

#include "ui/BundleResources.h"

#include <algorithm>

namespace tavo {

OverlayArtwork OverlayArtwork::fromBundle() {
    return {BundleResources::image(QStringLiteral("MenuBarIcon")),
            squareMark(BundleResources::image(QStringLiteral("CorvantleTechnologies")))};
}

QImage squareMark(const QImage& image) {
    if (image.isNull()) return {};
    const int side = std::min(image.width(), image.height());
    // A 300 by 200 image keeps its left 200 columns.
    return image.copy(0, 0, side, side);
}

} // namespace tavo

#pragma once

#include "core/SettingTypes.h"

#include <QPointF>
#include <QRectF>
#include <QSizeF>

#include <optional>
#include <vector>

namespace tavo {

// Placement space: the desktop with its origin at the bottom left and y growing upward, in which
// the overlay's placement rules are written. DesktopCoordinates is the one conversion between it
// and the X11 (Qt) desktop, whose origin is at the top left.
class DesktopCoordinates {
public:
    // `desktopBottom`: the lowest edge of all screens, in desktop coordinates.
    explicit DesktopCoordinates(double desktopBottom) : bottom_(desktopBottom) {}

    QPointF toPlacement(QPointF desktopPoint) const { return {desktopPoint.x(), bottom_ - desktopPoint.y()}; }
    QRectF toPlacement(const QRectF& desktopRect) const {
        return {desktopRect.x(), bottom_ - desktopRect.y() - desktopRect.height(), desktopRect.width(),
                desktopRect.height()};
    }
    // The inverse of toPlacement for rectangles (the flip is its own inverse).
    QRectF toDesktop(const QRectF& placementRect) const { return toPlacement(placementRect); }

private:
    double bottom_;
};

// One screen in placement space.
struct PlacementScreen {
    QRectF frame;
    QRectF visibleFrame; // without panels and docks
};

struct PlacementRequest {
    ListeningDisplayPosition position = ListeningDisplayPosition::bottom;
    QSizeF size;
    std::vector<PlacementScreen> screens; // the main screen first
    std::optional<QPointF> pointer;       // the mouse pointer, when known
    std::optional<QPointF> caretCentre;   // the centre of the focused field's caret, when known
    // What the overlay must leave visible: the focused field with the controls that act on it
    // (a field and its "Stop & Insert" button), when known. The overlay moves just above it, or
    // just below it, on the same screen; where neither fits it stays where it was.
    std::optional<QRectF> keepClear;
};

// The overlay's frame (in placement space) for a panel of the requested size.
QRectF overlayFrame(const PlacementRequest& request);

} // namespace tavo

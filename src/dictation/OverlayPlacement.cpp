/*
 * Works out where the overlay goes in two steps: a frame is chosen from the position setting, the
 * caret or the pointer, then moved vertically if it covers what must stay visible. The caret
 * placement gives way to the bottom of a screen when the caret is unknown or off the screens. The
 * functions keep no state; the result depends on the request alone.
 */
#include "dictation/OverlayPlacement.h"

#include <algorithm>

namespace tavo {
namespace {

// With y growing upward, minY is the lower edge on the screen and maxY the upper one, the reverse
// of Qt's top() and bottom().
double minX(const QRectF& r) { return r.x(); }
double maxX(const QRectF& r) { return r.x() + r.width(); }
double minY(const QRectF& r) { return r.y(); }
double maxY(const QRectF& r) { return r.y() + r.height(); }
double midX(const QRectF& r) { return r.x() + r.width() / 2; }

// Unlike std::clamp, a range that is too small keeps the panel at its lower bound.
double keptBetween(double value, double low, double high) {
    // For a value of 50 between 8 and -20, the upper bound is raised to 8 and the result is 8.
    return std::max(low, std::min(value, std::max(low, high)));
}

// Tests the full frame, so a point over a dock still finds its screen. A point on an edge shared
// by two screens goes to the earlier one. The pointer returned points into `screens`.
const PlacementScreen* screenContaining(const std::vector<PlacementScreen>& screens, QPointF point) {
    for (const PlacementScreen& screen : screens)
        if (screen.frame.contains(point)) return &screen;
    return nullptr;
}

std::optional<QRectF> nearCaret(const PlacementRequest& request) {
    if (!request.caretCentre) return std::nullopt;
    const PlacementScreen* screen = screenContaining(request.screens, *request.caretCentre);
    if (!screen) return std::nullopt;
    const QRectF& v = screen->visibleFrame;
    const double w = request.size.width();
    const double h = request.size.height();
    const QPointF caret = *request.caretCentre;
    const double x = keptBetween(caret.x() - w / 2, minX(v) + 8, maxX(v) - w - 8);
    // Below the caret when there is room, otherwise above it.
    double y = caret.y() - h - 14;
    // A caret at y 20 with a panel 40 high gives 20 - 40 - 14 = -34, below the margin of 8 over a
    // visible bottom of 0, so the panel's lower edge goes to 34.
    if (y < minY(v) + 8) y = caret.y() + 14;
    y = keptBetween(y, minY(v) + 8, maxY(v) - h - 8);
    return QRectF(x, y, w, h);
}

// The frame moved off `keep` vertically: above it first (the panel then reads as a caption to
// the work), below it otherwise, within the visible frame of the screen it is on.
QRectF clearOf(const QRectF& frame, const QRectF& keep, const std::vector<PlacementScreen>& screens) {
    if (!frame.intersects(keep)) return frame;
    const PlacementScreen* screen = screenContaining(screens, frame.center());
    // Off the screens, the union of the two overlapping rectangles has no room for either
    // position, so the frame stays put.
    const QRectF v = screen ? screen->visibleFrame : frame.united(keep);
    const double h = frame.height();
    // With `keep` from 100 to 140, a panel 40 high and a visible range of 0 to 180, the place
    // above ends at 194 and is refused; the one below, 46 to 86, is taken.
    for (const double y : {maxY(keep) + 14, minY(keep) - h - 14}) {
        const QRectF moved(frame.x(), y, frame.width(), h);
        if (minY(moved) >= minY(v) && maxY(moved) <= maxY(v)) return moved;
    }
    return frame;
}

QRectF unclearedFrame(const PlacementRequest& request) {
    const double w = request.size.width();
    const double h = request.size.height();
    if (request.position == ListeningDisplayPosition::nearTargetWindow)
        if (std::optional<QRectF> frame = nearCaret(request)) return *frame;

    // Stands in for a screen when the request lists none, so a frame still comes out.
    QRectF v(0, 0, w, h);
    // The pointer's screen is preferred; with the pointer unknown or outside the screens, the
    // first one is used.
    const PlacementScreen* screen = request.pointer ? screenContaining(request.screens, *request.pointer) : nullptr;
    if (!screen && !request.screens.empty()) screen = &request.screens.front();
    if (screen) v = screen->visibleFrame;

    QPointF origin;
    switch (request.position) {
    case ListeningDisplayPosition::bottom:
    case ListeningDisplayPosition::nearTargetWindow: origin = {midX(v) - w / 2, minY(v) + 32}; break;
    case ListeningDisplayPosition::top: origin = {midX(v) - w / 2, maxY(v) - h - 32}; break;
    case ListeningDisplayPosition::topLeft: origin = {minX(v) + 24, maxY(v) - h - 32}; break;
    case ListeningDisplayPosition::topRight: origin = {maxX(v) - w - 24, maxY(v) - h - 32}; break;
    case ListeningDisplayPosition::bottomLeft: origin = {minX(v) + 24, minY(v) + 32}; break;
    case ListeningDisplayPosition::bottomRight: origin = {maxX(v) - w - 24, minY(v) + 32}; break;
    }
    return QRectF(origin, request.size);
}

} // namespace

// Clearing comes last, so it applies to the corner positions as well as the one near the caret.
QRectF overlayFrame(const PlacementRequest& request) {
    const QRectF frame = unclearedFrame(request);
    return request.keepClear ? clearOf(frame, *request.keepClear, request.screens) : frame;
}

} // namespace tavo

/*
 * Paints the flat backgrounds of windows, sidebars and panels from the palette on each paint
 * event. Only the backdrop keeps state: two named rails whose colours are set once and whose
 * rectangles follow the widget's size.
 */
#include "ui/TavoSurfaces.h"

#include "ui/TavoPalette.h"

#include <QPainter>
#include <QPainterPath>

namespace tavo {
namespace {
namespace P = TavoPalette;
const QString topRail = QStringLiteral("tavo.backdrop.top-rail");
const QString bottomRail = QStringLiteral("tavo.backdrop.bottom-rail");
} // namespace

TavoBackdropView::TavoBackdropView(QWidget* parent) : QWidget(parent) {
    parts_[topRail].color = P::strongStroke();
    parts_[bottomRail].color = P::stroke();
    layoutRails();
}

const PaintParts& TavoBackdropView::paintParts() const {
    // Laying out on every read keeps the rails right after a resize without a resize handler.
    layoutRails();
    return parts_;
}

void TavoBackdropView::layoutRails() const {
    parts_[topRail].rect = QRectF(0, 0, width(), 1);
    // In a 600-high view the bottom rail sits at y = 599, the last row.
    parts_[bottomRail].rect = QRectF(0, height() - 1, width(), 1);
}

void TavoBackdropView::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.fillRect(rect(), P::canvas());
    for (const PaintPart& part : paintParts().all())
        painter.fillRect(part.rect, part.color);
}

TavoSidebarView::TavoSidebarView(QWidget* parent) : QWidget(parent) {}

void TavoSidebarView::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.fillRect(rect(), P::sidebar());
    painter.setPen(QPen(P::stroke(), 1));
    painter.drawRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5));
}

TavoInsetPanelView::TavoInsetPanelView(QWidget* parent) : QWidget(parent) {}

void TavoInsetPanelView::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    QPainterPath shape;
    // The half-unit inset centres the 1-wide border within the edge pixels; on the edge itself,
    // half would be clipped.
    shape.addRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), 10, 10);
    painter.fillPath(shape, P::elevatedSurface());
    painter.strokePath(shape, QPen(P::stroke(), 1));
}

} // namespace tavo

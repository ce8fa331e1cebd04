/*
 * Fills the widget with its colour, then strokes a hairline outline over it.
 */
#include "workbench/WorkbenchBand.h"

#include "ui/TavoPalette.h"

#include <QPainter>

namespace tavo {

WorkbenchBand::WorkbenchBand(QColor fill, QWidget* parent) : QWidget(parent), fill_(std::move(fill)) {}

void WorkbenchBand::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.fillRect(rect(), fill_);
    painter.setPen(QPen(TavoPalette::stroke(), 1));
    // Half a pixel in, the 1-wide pen covers the outermost units and is not clipped.
    painter.drawRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5));
}

} // namespace tavo

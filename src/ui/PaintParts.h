#pragma once

#include <QColor>
#include <QRectF>
#include <QString>
#include <QStringList>
#include <QTransform>

#include <vector>

class QPainter;

namespace tavo {

// A named piece of a kit widget's drawing (a focus ring, a selection bar, a card's depth
// gradient). The widget paints from these, and checks read them instead of pixels.
struct PaintPart {
    QString name;
    bool visible = true;
    QRectF rect;      // in the widget's coordinates
    qreal radius = 0; // corner radius of a rounded rectangle (an ellipse when `ellipse`)
    bool ellipse = false;
    QColor color; // fill, or stroke when lineWidth > 0
    qreal lineWidth = 0;
    qreal opacity = 1;
    QTransform transform; // about the part's centre
};

class PaintParts {
public:
    // The part called `name`, added (empty, visible) on first use.
    PaintPart& operator[](const QString& name);
    const PaintPart* find(const QString& name) const;
    QStringList names() const;
    const std::vector<PaintPart>& all() const { return parts_; }

private:
    std::vector<PaintPart> parts_;
};

// Draws a visible part: a filled or stroked rounded rectangle or ellipse.
void drawPaintPart(QPainter& painter, const PaintPart& part);

} // namespace tavo

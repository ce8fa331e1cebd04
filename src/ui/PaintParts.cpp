/*
 * Stores named drawing parts in the order they were first asked for and paints one part at a time.
 * Lookup is a linear search by name, and painting leaves the painter's state as it was.
 */
#include "ui/PaintParts.h"

#include <QPainter>
#include <QPainterPath>

#include <algorithm>

namespace tavo {

PaintPart& PaintParts::operator[](const QString& name) {
    auto found = std::find_if(parts_.begin(), parts_.end(), [&](const PaintPart& p) { return p.name == name; });
    if (found != parts_.end()) return *found;
    PaintPart part;
    part.name = name;
    // Adding can move the vector's storage, so a reference or pointer to a part obtained earlier
    // must not be used after a new name is added.
    parts_.push_back(part);
    return parts_.back();
}

const PaintPart* PaintParts::find(const QString& name) const {
    auto found = std::find_if(parts_.begin(), parts_.end(), [&](const PaintPart& p) { return p.name == name; });
    return found == parts_.end() ? nullptr : &*found;
}

QStringList PaintParts::names() const {
    QStringList list;
    for (const PaintPart& part : parts_)
        list << part.name;
    return list;
}

void drawPaintPart(QPainter& painter, const PaintPart& part) {
    if (!part.visible || part.opacity <= 0 || !part.rect.isValid()) return;
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    // Multiplying keeps a fade the caller has already set: 0.5 on the painter and 0.5 on the part
    // give 0.25.
    painter.setOpacity(painter.opacity() * part.opacity);
    if (!part.transform.isIdentity()) {
        const QPointF centre = part.rect.center();
        // Moving the origin to the centre and back makes a scale or rotation leave the centre in
        // place.
        painter.translate(centre);
        painter.setTransform(part.transform, true);
        painter.translate(-centre);
    }
    QPainterPath path;
    if (part.ellipse)
        path.addEllipse(part.rect);
    else
        path.addRoundedRect(part.rect, part.radius, part.radius);
    if (part.lineWidth > 0)
        painter.strokePath(path, QPen(part.color, part.lineWidth));
    else
        painter.fillPath(path, part.color);
    painter.restore();
}

} // namespace tavo

/*
 * Paints a rounded card whose colours follow its selection and depth options. The setters store a
 * value and call updateStyle(), which picks the colours, sets the two named parts and schedules a
 * repaint. paintEvent() then draws from those stored results, back to front: fill, depth gradient,
 * shadow line, inner border, outer border.
 */
#include "ui/TavoCardView.h"

#include "ui/TavoPalette.h"

#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>

namespace tavo {
namespace {
namespace P = TavoPalette;
const QString depthName = QStringLiteral("tavo.card.matte-depth");
const QString innerName = QStringLiteral("tavo.card.inner-border");
} // namespace

TavoCardView::TavoCardView(QWidget* parent) : QWidget(parent) {
    // Creates the part with its defaults. paintEvent() dereferences the lookup of both parts
    // unchecked, so both must exist from here on.
    parts_[depthName];
    parts_[innerName].lineWidth = 1;
    // During construction this virtual call runs this class's version; a subclass with its own
    // updateStyle() has to call it again from its constructor.
    updateStyle();
}

void TavoCardView::setSelected(bool selected) {
    selected_ = selected;
    updateStyle();
}

void TavoCardView::setUsesSelectionFill(bool uses) {
    usesSelectionFill_ = uses;
    updateStyle();
}

void TavoCardView::setUsesSelectionBorder(bool uses) {
    usesSelectionBorder_ = uses;
    updateStyle();
}

void TavoCardView::setCardCornerRadius(qreal radius) {
    cornerRadius_ = radius;
    updateStyle();
}

void TavoCardView::setUsesHardwareDepth(bool uses) {
    usesHardwareDepth_ = uses;
    updateStyle();
}

void TavoCardView::updateStyle() {
    fill_ = selected_ && usesSelectionFill_ ? P::selectionSurface() : P::surface();
    border_ = selected_ && usesSelectionBorder_ ? P::strongStroke() : P::stroke();
    parts_[depthName].visible = usesHardwareDepth_;
    parts_[innerName].visible = usesHardwareDepth_;
    parts_[innerName].color = P::cardInnerStroke();
    layoutParts();
    update();
}

const PaintParts& TavoCardView::paintParts() const {
    // Reading the parts lays them out again, so their rectangles match the current size even
    // before a pending resize event arrives.
    layoutParts();
    return parts_;
}

void TavoCardView::layoutParts() const {
    PaintPart& depth = parts_[depthName];
    depth.rect = QRectF(rect());
    depth.radius = cornerRadius_;
    PaintPart& inner = parts_[innerName];
    // The outer border covers the band from 0 to 1 inside the edge; a 1-wide line centred 1.5
    // inside covers 1 to 2, right next to it.
    inner.rect = QRectF(rect()).adjusted(1.5, 1.5, -1.5, -1.5);
    // A tight corner radius must not turn the inner border inside out.
    inner.radius = std::max(cornerRadius_ - 1.5, 0.0);
}

void TavoCardView::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    layoutParts();
}

void TavoCardView::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const QRectF bounds(rect());
    QPainterPath shape;
    shape.addRoundedRect(bounds.adjusted(0.5, 0.5, -0.5, -0.5), cornerRadius_, cornerRadius_);
    painter.fillPath(shape, fill_);
    const PaintPart& depth = *parts_.find(depthName);
    // The shadow's alpha below is int(255 * 0.16) = 40, and its line leaves out a corner radius at
    // either end, where the card curves away.
    if (depth.visible) {
        QLinearGradient gradient(bounds.topLeft(), bounds.bottomLeft());
        gradient.setColorAt(0, P::cardTopTint());
        gradient.setColorAt(0.55, Qt::transparent);
        gradient.setColorAt(1, P::cardBottomShade());
        painter.fillPath(shape, gradient);
        // The shadow falls below the card: a widget draws only inside itself, so its lowest
        // line carries it.
        painter.fillRect(
            QRectF(bounds.left() + cornerRadius_, bounds.bottom() - 1, bounds.width() - 2 * cornerRadius_, 1),
            QColor(0, 0, 0, int(255 * shadowOpacity())));
    }
    if (const PaintPart& inner = *parts_.find(innerName); inner.visible) drawPaintPart(painter, inner);
    painter.strokePath(shape, QPen(border_, 1));
}

} // namespace tavo

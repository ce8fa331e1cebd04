/*
 * Draws a sidebar row by hand in two stages. restyle() turns selection and keyboard focus into
 * stored colours and a border width, and paintEvent() only reads them, so a state change must pass
 * through restyle() to show. The press scale and the indicator's opacity and transform come from
 * their layers at paint time, which lets them animate without another restyle.
 */
#include "ui/TavoNavButton.h"

#include "ui/TavoApplication.h"
#include "ui/TavoFont.h"
#include "ui/TavoLayer.h"
#include "ui/TavoMotion.h"
#include "ui/TavoPalette.h"
#include "ui/TavoSymbol.h"

#include <QFocusEvent>
#include <QPainter>
#include <QPainterPath>

#include <cmath>

namespace tavo {
namespace {

namespace P = TavoPalette;
const QString indicatorName = QStringLiteral("tavo.navigation.selection-indicator");

} // namespace

TavoNavButton::TavoNavButton(const QString& title, const QString& symbol, QWidget* parent)
    : SidebarButton(QFont::Medium, 40, QSizePolicy::Preferred, parent), symbol_(symbol) {
    setText(title);
    setToolTip(title);
    setAccessibleName(title);
    restyle(false);
}

TavoNavButton::~TavoNavButton() = default;

qreal TavoNavButton::pressScale() const { return pressLayer_->scaleX(); }

void TavoNavButton::restyle(bool animateSelection) {
    const bool selected = isSelectedPage();
    fill_ = selected ? P::selectionSurface() : QColor(Qt::transparent);
    const bool ring = showsKeyboardFocus() && hasFocus();
    // Focus wins over selection: a focused current page gets the accent border, not the khaki one.
    // With neither, the width is 0 and the border colour goes unused.
    borderWidth_ = ring || selected ? 1 : 0;
    border_ = ring ? P::accentText() : P::withAlpha(P::khaki(), 0.48);
    content_ = selected ? P::accentText() : P::secondaryText();
    SidebarButton::restyle(animateSelection);
}

const PaintParts& TavoNavButton::paintParts() const {
    PaintPart& bar = parts_[indicatorName];
    // The bar keeps 9 above and below: 22 high in a 40-high row, and never under 12.
    bar.rect = QRectF(4, 9, 3, std::max(height() - 18.0, 12.0));
    bar.radius = 1.5;
    bar.color = P::accentText();
    bar.opacity = indicator_->opacity();
    bar.transform = indicator_->transform();
    bar.visible = true;
    return parts_;
}

QSize TavoNavButton::sizeHint() const {
    // A title 60.2 wide gives ceil(84.2) + 28 = 113. Rounding up keeps the title from being elided
    // at its own hint.
    const QFontMetricsF metrics(font());
    // Symbol 16, spacing 8, title; 14 on each side.
    return {int(std::ceil(16 + 8 + metrics.horizontalAdvance(text()))) + 28, 40};
}

// Leaves out the title, which paintEvent() elides when space runs short.
QSize TavoNavButton::minimumSizeHint() const { return {16 + 28, 40}; }

void TavoNavButton::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    TavoMotion::applyPressScale(painter, QRectF(rect()), *pressLayer_);
    QPainterPath shape;
    // Half the pen width keeps the whole border inside the widget.
    const qreal inset = borderWidth_ / 2;
    shape.addRoundedRect(QRectF(rect()).adjusted(inset, inset, -inset, -inset), 8, 8);
    painter.fillPath(shape, fill_);
    if (borderWidth_ > 0) painter.strokePath(shape, QPen(border_, borderWidth_));
    drawPaintPart(painter, paintParts().find(indicatorName) ? *paintParts().find(indicatorName) : PaintPart{});
    const qreal midY = height() / 2.0;
    const QImage image = TavoSymbol::image(symbol_, QSizeF(16, 16), content_, devicePixelRatioF());
    if (!image.isNull()) painter.drawImage(QPointF(14, midY - 8), image);
    painter.setFont(font());
    painter.setPen(content_);
    // The title starts at 38 even when no symbol image is found, so titles stay aligned; a
    // 200-wide row leaves it 148.
    const QRectF titleRect(14 + 16 + 8, 0, width() - (14 + 16 + 8) - 14, height());
    const QFontMetricsF metrics(font());
    painter.drawText(titleRect, Qt::AlignVCenter | Qt::AlignLeft,
                     metrics.elidedText(text(), Qt::ElideRight, titleRect.width()));
}

void TavoNavButton::resizeEvent(QResizeEvent* event) {
    QAbstractButton::resizeEvent(event);
    update();
}

} // namespace tavo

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
    : QAbstractButton(parent), symbol_(symbol), indicator_(new TavoLayer(this, 0)), pressLayer_(new TavoLayer(this)) {
    setText(title);
    setToolTip(title);
    setAccessibleName(title);
    setFocusPolicy(Qt::StrongFocus);
    setFont(TavoFont::system(13, QFont::Medium));
    setFixedHeight(40);
    setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
    indicator_->setScaleY(0.72);
    connect(indicator_, &TavoLayer::changed, this, qOverload<>(&QWidget::update));
    connect(pressLayer_, &TavoLayer::changed, this, qOverload<>(&QWidget::update));
    TavoMotion::followPresses(*this, *pressLayer_);
    restyle(false);
}

TavoNavButton::~TavoNavButton() = default;

void TavoNavButton::setSelectedPage(bool selected) {
    const bool changed = selected != selectedPage_;
    selectedPage_ = selected;
    restyle(changed);
}

qreal TavoNavButton::pressScale() const { return pressLayer_->scaleX(); }

void TavoNavButton::restyle(bool animateSelection) {
    fill_ = selectedPage_ ? P::selectionSurface() : QColor(Qt::transparent);
    const bool ring = showsKeyboardFocus_ && hasFocus();
    borderWidth_ = ring || selectedPage_ ? 1 : 0;
    border_ = ring ? P::accentText() : P::withAlpha(P::khaki(), 0.48);
    content_ = selectedPage_ ? P::accentText() : P::secondaryText();
    TavoMotion::setSelectionVisible(selectedPage_, *indicator_, animateSelection);
    update();
}

const PaintParts& TavoNavButton::paintParts() const {
    PaintPart& bar = parts_[indicatorName];
    bar.rect = QRectF(4, 9, 3, std::max(height() - 18.0, 12.0));
    bar.radius = 1.5;
    bar.color = P::accentText();
    bar.opacity = indicator_->opacity();
    bar.transform = indicator_->transform();
    bar.visible = true;
    return parts_;
}

QSize TavoNavButton::sizeHint() const {
    const QFontMetricsF metrics(font());
    // Symbol 16, spacing 8, title; 14 on each side.
    return {int(std::ceil(16 + 8 + metrics.horizontalAdvance(text()))) + 28, 40};
}

QSize TavoNavButton::minimumSizeHint() const { return {16 + 28, 40}; }

void TavoNavButton::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    TavoMotion::applyPressScale(painter, QRectF(rect()), *pressLayer_);
    QPainterPath shape;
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
    const QRectF titleRect(14 + 16 + 8, 0, width() - (14 + 16 + 8) - 14, height());
    const QFontMetricsF metrics(font());
    painter.drawText(titleRect, Qt::AlignVCenter | Qt::AlignLeft,
                     metrics.elidedText(text(), Qt::ElideRight, titleRect.width()));
}

void TavoNavButton::resizeEvent(QResizeEvent* event) {
    QAbstractButton::resizeEvent(event);
    update();
}

void TavoNavButton::focusInEvent(QFocusEvent* event) {
    QAbstractButton::focusInEvent(event);
    showsKeyboardFocus_ = CurrentEvent::isKeyboardFocus(*event);
    restyle(false);
}

void TavoNavButton::focusOutEvent(QFocusEvent* event) {
    QAbstractButton::focusOutEvent(event);
    showsKeyboardFocus_ = false;
    restyle(false);
}

} // namespace tavo

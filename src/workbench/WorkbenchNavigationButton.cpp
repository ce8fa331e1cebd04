/*
 * Draws one sidebar section as a symbol with two lines of text, and reports the colours and shapes
 * it draws. Colours are worked out from isSelectedPage() at each call, while the accent bar takes
 * its opacity and transform from the base class's indicator_. paintEvent gets the bar and the
 * focus ring from paintParts(), the same method callers can read, so what is reported and what is
 * drawn come from one calculation.
 */
#include "workbench/WorkbenchNavigationButton.h"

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
// These names are the keys of parts_; paintEvent dereferences the lookups unchecked, which holds
// because paintParts() creates both entries first.
const QString ringName = QStringLiteral("tavo.workbench-nav.keyboard-focus");
const QString barName = QStringLiteral("tavo.workbench-navigation.selection-indicator");
constexpr qreal inset = 12;
constexpr qreal symbolSide = 18;
constexpr qreal spacing = 10;

} // namespace

WorkbenchNavigationButton::WorkbenchNavigationButton(GuidedWorkbenchSection section, QWidget* parent)
    : SidebarButton(QFont::DemiBold, 48, QSizePolicy::Expanding, parent), section_(section) {
    const GuidedWorkbenchSectionInfo& info = GuidedWorkbench::info(section);
    setObjectName(QStringLiteral("tavo.workbench.nav.") + info.rawValue);
    setText(info.title);
    setToolTip(info.subtitle);
    setAccessibleName(info.title);
    setAccessibleDescription(info.subtitle);
    // Inside this constructor the call reaches this class's restyle, so fill_ is set before the
    // first paint.
    restyle(false);
}

WorkbenchNavigationButton::~WorkbenchNavigationButton() = default;

QColor WorkbenchNavigationButton::titleColor() const {
    return isSelectedPage() ? P::primaryText() : P::secondaryText();
}
QColor WorkbenchNavigationButton::subtitleColor() const {
    return isSelectedPage() ? P::secondaryText() : P::tertiaryText();
}
QColor WorkbenchNavigationButton::symbolColor() const { return isSelectedPage() ? P::accentText() : P::tertiaryText(); }

void WorkbenchNavigationButton::restyle(bool animateSelection) {
    fill_ = P::selectionSurface();
    SidebarButton::restyle(animateSelection);
}

// Refreshes both entries in place at each call, so the returned reference shows the state of the
// latest call and is not a snapshot.
const PaintParts& WorkbenchNavigationButton::paintParts() const {
    PaintPart& ring = parts_[ringName];
    ring.rect = QRectF(rect()).adjusted(2.5, 2.5, -2.5, -2.5);
    ring.radius = 5;
    ring.lineWidth = 1.5;
    ring.color = P::accentText();
    // Focus gained by a click leaves the ring hidden, because showsKeyboardFocus() must hold as
    // well.
    ring.visible = showsKeyboardFocus() && hasFocus() && isEnabled();
    PaintPart& bar = parts_[barName];
    // The bar leaves 12 free above and below but is at least 14 high: a height of 48 gives 24 at y
    // 12, a height of 30 gives 14 at y 8.
    const qreal h = std::max(height() - 24.0, 14.0);
    bar.rect = QRectF(3, (height() - h) / 2, 3, h);
    bar.radius = 1.5;
    bar.color = P::accentText();
    bar.opacity = indicator_->opacity();
    bar.transform = indicator_->transform();
    return parts_;
}

// The fixed parts take 2 * 12 + 18 + 10 = 52, and the title's width is added. The subtitle is not
// measured, so a long one is elided at this width.
QSize WorkbenchNavigationButton::sizeHint() const {
    const QFontMetricsF metrics(font());
    return {int(std::ceil(2 * inset + symbolSide + spacing + metrics.horizontalAdvance(text()))), 48};
}

// Room for the symbol and its insets only, 42 wide; the texts may be elided away completely.
QSize WorkbenchNavigationButton::minimumSizeHint() const { return {int(2 * inset + symbolSide), 48}; }

void WorkbenchNavigationButton::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    // Applied before anything is drawn, so background, bar, symbol, texts and ring all shrink
    // together.
    TavoMotion::applyPressScale(painter, QRectF(rect()), *pressLayer_);
    if (isSelectedPage()) {
        QPainterPath shape;
        shape.addRoundedRect(QRectF(rect()), 8, 8);
        painter.fillPath(shape, fill_);
    }
    const PaintParts& parts = paintParts();
    drawPaintPart(painter, *parts.find(barName));
    const GuidedWorkbenchSectionInfo& info = GuidedWorkbench::info(section_);
    const QImage symbol =
        TavoSymbol::image(info.symbolName, QSizeF(symbolSide, symbolSide), symbolColor(), devicePixelRatioF());
    if (!symbol.isNull()) painter.drawImage(QPointF(inset, (height() - symbolSide) / 2), symbol);
    const qreal textLeft = inset + symbolSide + spacing;
    // Below a width of 52 the difference would be negative, hence the floor at zero.
    const qreal textWidth = std::max(0.0, width() - textLeft - inset);
    const QFont titleFont = font();
    const QFont subtitleFont = TavoFont::system(10.5);
    const QFontMetricsF titleMetrics(titleFont);
    const QFontMetricsF subtitleMetrics(subtitleFont);
    // Title, a gap of 2 and subtitle are centred as one block; drawText wants baselines, so each
    // line adds its own ascent.
    const qreal block = titleMetrics.height() + 2 + subtitleMetrics.height();
    const qreal top = (height() - block) / 2;
    painter.setFont(titleFont);
    painter.setPen(titleColor());
    painter.drawText(QPointF(textLeft, top + titleMetrics.ascent()),
                     titleMetrics.elidedText(text(), Qt::ElideRight, textWidth));
    painter.setFont(subtitleFont);
    painter.setPen(subtitleColor());
    painter.drawText(QPointF(textLeft, top + titleMetrics.height() + 2 + subtitleMetrics.ascent()),
                     subtitleMetrics.elidedText(info.subtitle, Qt::ElideRight, textWidth));
    // Drawn last so that the selected background cannot cover it.
    drawPaintPart(painter, *parts.find(ringName));
}

// The ring depends on isEnabled(), so a change of that state needs a repaint.
void WorkbenchNavigationButton::changeEvent(QEvent* event) {
    QAbstractButton::changeEvent(event);
    if (event->type() == QEvent::EnabledChange) update();
}

} // namespace tavo

/*
 * Draws a check box and its title by hand while QCheckBox keeps the state and the clicking. Row
 * height, box and title rectangles come from shared helpers, so size hints, painting and the
 * published ring geometry agree. Focus events decide whether the ring may show, and paintParts()
 * turns that into the current ring just before it is drawn.
 */
#include "ui/TavoCheckBox.h"

#include "ui/TavoApplication.h"
#include "ui/TavoPalette.h"

#include <QFocusEvent>
#include <QPainter>
#include <QPainterPath>

#include <algorithm>
#include <cmath>

namespace tavo {
namespace {

namespace P = TavoPalette;

const QString ringName = QStringLiteral("tavo.checkbox.keyboard-focus");
constexpr double disabledOpacity = 0.55;

} // namespace

TavoCheckBox::TavoCheckBox(const QString& title, QWidget* parent)
    : QCheckBox(title, parent), tint_(P::accentText()), textColor_(P::primaryText()) {
    // Painting has no hover look, so entering and leaving need not cause a repaint.
    setAttribute(Qt::WA_Hover, false);
    PaintPart& ring = parts_[ringName];
    ring.visible = false;
    ring.color = P::accentText();
    ring.lineWidth = 1.5;
    ring.radius = 5.5;
}

void TavoCheckBox::setContentTint(const QColor& tint) {
    tint_ = tint;
    update();
}

void TavoCheckBox::setTextColor(const QColor& color) {
    textColor_ = color;
    update();
}

void TavoCheckBox::setWordWrap(bool wrap) {
    if (wordWrap_ == wrap) return;
    wordWrap_ = wrap;
    // A wrapping title takes the width it is given and grows downwards; a single line keeps the
    // check box's own fixed height.
    QSizePolicy policy = sizePolicy();
    policy.setHeightForWidth(wrap);
    policy.setHorizontalPolicy(wrap ? QSizePolicy::Expanding : QSizePolicy::Preferred);
    policy.setVerticalPolicy(wrap ? QSizePolicy::Preferred : QSizePolicy::Fixed);
    setSizePolicy(policy);
    updateGeometry();
}

// The height of the first line, which box and title are both centred in. The box with its ring
// margins needs 16 + 2 * 2 = 20; a font 24.3 high raises the row to 25.
int TavoCheckBox::rowHeight() const {
    return std::max(indicatorSide + 2 * ringMargin, int(std::ceil(QFontMetricsF(font()).height())));
}

// Inset by half a pixel so the 1-wide outline lands on whole pixels: in a row 20 high the box is
// 15 by 15 at (2.5, 2.5), and its outline covers 2 to 18.
QRectF TavoCheckBox::indicatorRect() const {
    return {ringMargin + 0.5, (rowHeight() - indicatorSide) / 2.0 + 0.5, indicatorSide - 1.0, indicatorSide - 1.0};
}

// The title starts at 2 + 16 + 8 = 26, so a width of 126 leaves it 100. At least 1 is kept for
// widths too small for the box. The tall measuring rectangle lets the wrapped text take as many
// lines as it needs, and an empty title still counts as one line.
QRect TavoCheckBox::textRect(int width) const {
    const int left = ringMargin + indicatorSide + indicatorGap;
    const int available = std::max(1, width - left);
    const QFontMetrics metrics(font());
    const int top = (rowHeight() - metrics.height()) / 2;
    if (!wordWrap_) return {left, top, available, metrics.height()};
    const QRect bounds = metrics.boundingRect(QRect(0, 0, available, 100000), Qt::TextWordWrap | Qt::AlignLeft, text());
    return {left, top, available, std::max(metrics.height(), bounds.height())};
}

int TavoCheckBox::heightForWidth(int width) const {
    const QRect text = textRect(width);
    // QRect::bottom() is the last row inside the rectangle, hence the 1: text from 2 with a height
    // of 48 has its bottom at 49 and needs 50.
    return std::max(rowHeight(), text.bottom() + 1);
}

QSize TavoCheckBox::sizeHint() const {
    const int width =
        ringMargin + indicatorSide + indicatorGap + int(std::ceil(QFontMetricsF(font()).horizontalAdvance(text()))) + 2;
    // The width is that of the unwrapped title plus 2 of slack, as the ellipsis is decided with
    // integer metrics and this width with fractional ones. A wrapping title is asked again through
    // heightForWidth() once its real width is known.
    return {width, wordWrap_ ? heightForWidth(width) : rowHeight()};
}

QSize TavoCheckBox::minimumSizeHint() const {
    // A wrapping title fits any width; a single line is cut with an ellipsis below its width.
    const int least = ringMargin + indicatorSide + indicatorGap + 40;
    // The floor is 26 + 40 = 66, but a single-line title that needs less, say 48 in all, asks only
    // for 48.
    return {wordWrap_ ? least : std::min(least, sizeHint().width()), rowHeight()};
}

// The inherited test follows the style's own click area, which does not know this layout.
bool TavoCheckBox::hitButton(const QPoint& position) const { return rect().contains(position); }

const PaintParts& TavoCheckBox::paintParts() const {
    PaintPart& ring = parts_[ringName];
    ring.rect = indicatorRect().adjusted(-2, -2, 2, 2);
    ring.color = P::accentText();
    // Focus and enabled state are checked here as well, because the flag changes only with focus
    // events.
    ring.visible = showsKeyboardFocus_ && hasFocus() && isEnabled();
    return parts_;
}

void TavoCheckBox::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setOpacity(isEnabled() ? 1.0 : disabledOpacity);
    const QRectF box = indicatorRect();
    const Qt::CheckState state = checkState();
    // The partial state is filled like the checked one and differs only in its mark, a bar in
    // place of the tick.
    const bool filled = state != Qt::Unchecked;
    // Off: a light outline on the control fill, so the box reads on every card.
    painter.setPen(QPen(filled ? tint_ : P::tertiaryText(), 1));
    painter.setBrush(filled ? tint_ : P::hardwareControl());
    painter.drawRoundedRect(box, 4, 4);
    if (filled) {
        QPen mark(P::canvas(), 1.8, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin);
        painter.setPen(mark);
        const QPointF o = box.topLeft();
        if (state == Qt::Checked)
            painter.drawPolyline(QPolygonF{o + QPointF(3.5, 8), o + QPointF(6.5, 11), o + QPointF(11.5, 4.5)});
        else
            painter.drawLine(o + QPointF(4, 7.5), o + QPointF(11, 7.5));
    }
    // Going through paintParts() rather than the stored part brings the ring's place, colour and
    // visibility up to date first.
    if (const PaintPart* ring = paintParts().find(ringName)) drawPaintPart(painter, *ring);
    painter.setFont(font());
    painter.setPen(textColor_);
    const QRect area = textRect(width());
    if (wordWrap_) {
        painter.drawText(area, Qt::TextWordWrap | Qt::AlignLeft | Qt::AlignTop, text());
    } else {
        const QString shown = fontMetrics().elidedText(text(), Qt::ElideRight, area.width());
        painter.drawText(area, Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine, shown);
    }
}

void TavoCheckBox::focusInEvent(QFocusEvent* event) {
    QCheckBox::focusInEvent(event);
    // This has to be asked during the event: the key press that moved the focus is on record only
    // while it is being dispatched.
    showsKeyboardFocus_ = CurrentEvent::isKeyboardFocus(*event);
    update();
}

void TavoCheckBox::focusOutEvent(QFocusEvent* event) {
    QCheckBox::focusOutEvent(event);
    showsKeyboardFocus_ = false;
    update();
}

void TavoCheckBox::changeEvent(QEvent* event) {
    QCheckBox::changeEvent(event);
    if (event->type() == QEvent::EnabledChange || event->type() == QEvent::FontChange) update();
}

} // namespace tavo

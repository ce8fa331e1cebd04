/*
 * Keeps the whole text and shortens it only while painting, so a wider label shows more of it
 * without a new setText().
 */
#include "dictation/HeadTruncatingLabel.h"

#include <QPainter>

namespace tavo {

HeadTruncatingLabel::HeadTruncatingLabel(QWidget* parent) : QWidget(parent) {
    setFocusPolicy(Qt::NoFocus);
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
}

void HeadTruncatingLabel::setText(const QString& text) {
    if (text == text_) return;
    text_ = text;
    setAccessibleName(text);
    update();
}

void HeadTruncatingLabel::setTextColor(const QColor& color) {
    color_ = color;
    update();
}

QString HeadTruncatingLabel::displayedText() const { return fontMetrics().elidedText(text_, Qt::ElideLeft, width()); }

// The hint repeats the current width, so the width has to be set from outside; only the height
// follows the font.
QSize HeadTruncatingLabel::sizeHint() const { return {width(), fontMetrics().height()}; }

void HeadTruncatingLabel::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setPen(color_);
    painter.drawText(rect(), Qt::AlignLeft | Qt::AlignVCenter, displayedText());
}

} // namespace tavo

#include "voice/studio/VoiceStudioWidgets.h"

#include "ui/TavoPalette.h"

#include <QPainter>
#include <QProgressBar>
#include <QStyleOptionButton>

#include <algorithm>
#include <cmath>

namespace tavo::VoiceStudioWidgets {
namespace {

constexpr int barSteps = 1000;
constexpr int indicatorSize = 16;
constexpr int indicatorGap = 8;

} // namespace

QProgressBar* makeBar() {
    auto* bar = new QProgressBar;
    bar->setRange(0, barSteps);
    bar->setValue(0);
    bar->setTextVisible(false);
    bar->setFixedHeight(6);
    bar->setStyleSheet(
        QStringLiteral("QProgressBar { background: %1; border: none; border-radius: 3px; }"
                       "QProgressBar::chunk { background: %2; border-radius: 3px; }")
            .arg(TavoPalette::stroke().name(QColor::HexArgb), TavoPalette::meterAccent().name(QColor::HexArgb)));
    return bar;
}

void setFraction(QProgressBar& bar, double value) {
    bar.setValue(static_cast<int>(std::lround(std::clamp(value, 0.0, 1.0) * barSteps)));
}

double fraction(const QProgressBar& bar) { return static_cast<double>(bar.value()) / barSteps; }

WrappingCheckBox::WrappingCheckBox(const QString& title, QWidget* parent) : QCheckBox(title, parent) {
    QSizePolicy policy(QSizePolicy::Expanding, QSizePolicy::Preferred);
    policy.setHeightForWidth(true);
    policy.setHorizontalStretch(0);
    setSizePolicy(policy);
    setContentTint(TavoPalette::accentText());
}

void WrappingCheckBox::setContentTint(const QColor& tint) {
    tint_ = tint;
    update();
}

QRect WrappingCheckBox::textRect(int width) const {
    const int left = indicatorSize + indicatorGap;
    const QRect bounds = fontMetrics().boundingRect(QRect(0, 0, std::max(1, width - left), 10000),
                                                    Qt::TextWordWrap | Qt::AlignLeft, text());
    return {left, 0, std::max(1, width - left), bounds.height()};
}

int WrappingCheckBox::heightForWidth(int width) const { return std::max(indicatorSize, textRect(width).height()); }

QSize WrappingCheckBox::sizeHint() const {
    const int width = indicatorSize + indicatorGap + fontMetrics().horizontalAdvance(text());
    return {width, heightForWidth(width)};
}

// Any width will do: the title wraps.
QSize WrappingCheckBox::minimumSizeHint() const { return {indicatorSize + indicatorGap + 40, indicatorSize}; }

bool WrappingCheckBox::hitButton(const QPoint& position) const { return rect().contains(position); }

void WrappingCheckBox::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const QRectF box(0.5, 1.5, indicatorSize - 1, indicatorSize - 1);
    const bool on = isChecked();
    const double opacity = isEnabled() ? 1.0 : 0.55;
    painter.setOpacity(opacity);
    painter.setPen(QPen(on ? tint_ : TavoPalette::strongStroke(), 1));
    painter.setBrush(on ? tint_ : TavoPalette::elevatedSurface());
    painter.drawRoundedRect(box, 4, 4);
    if (on) {
        QPen tick(TavoPalette::onAccentText(), 1.8, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin);
        painter.setPen(tick);
        painter.drawPolyline(QPolygonF{QPointF(4, 9.5), QPointF(7, 12.5), QPointF(12.5, 5.5)});
    }
    if (hasFocus()) {
        painter.setPen(QPen(TavoPalette::accent(), 2));
        painter.setBrush(Qt::NoBrush);
        painter.drawRoundedRect(box.adjusted(-1.5, -1.5, 1.5, 1.5), 5, 5);
    }
    painter.setPen(TavoPalette::secondaryText());
    painter.drawText(textRect(width()), Qt::TextWordWrap | Qt::AlignLeft, text());
}

} // namespace tavo::VoiceStudioWidgets

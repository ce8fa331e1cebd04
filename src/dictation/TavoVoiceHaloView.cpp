/*
 * Draws the halo from its model and animates it with a timer. feed sets the target and starts the
 * timer, tick advances the model and asks for a repaint, and paintEvent turns the model into two
 * rings and paints the core over them. The mark is a child widget, so it appears above all of this
 * without being painted here.
 */
#include "dictation/TavoVoiceHaloView.h"

#include "ui/TavoDecorativeImageView.h"
#include "ui/TavoPalette.h"

#include <QPainter>

#include <chrono>

namespace tavo {
namespace {

constexpr auto frameInterval = std::chrono::milliseconds(33);

void strokeCircle(QPainter& painter, QPointF centre, double radius, const QColor& color, double width) {
    painter.setPen(QPen(color, width));
    painter.setBrush(Qt::NoBrush);
    painter.drawEllipse(centre, radius, radius);
}

// The wash in the canvas colour goes first, so the accent line lies on top of it and stands out
// from whatever is behind the translucent widget.
void strokeRing(QPainter& painter, QPointF centre, const HaloRing& ring) {
    strokeCircle(painter, centre, ring.radius, TavoPalette::withAlpha(TavoPalette::canvas(), 0.7), ring.backingWidth);
    strokeCircle(painter, centre, ring.radius, TavoPalette::withAlpha(TavoPalette::accentText(), ring.accentAlpha),
                 ring.accentWidth);
}

} // namespace

TavoVoiceHaloView::TavoVoiceHaloView(const QImage& mark, QWidget* parent) : QWidget(parent) {
    setAttribute(Qt::WA_TranslucentBackground);
    setFocusPolicy(Qt::NoFocus);
    setFixedSize(58, 58);
    timer_.setInterval(frameInterval);
    timer_.setTimerType(Qt::PreciseTimer);
    connect(&timer_, &QTimer::timeout, this, &TavoVoiceHaloView::tick);
    // The view is owned by this widget as its parent. Without an image markView_ stays null, which
    // is what paintEvent checks before drawing its own circles.
    if (!mark.isNull()) {
        markView_ = new TavoDecorativeImageView(this);
        markView_->setImage(QPixmap::fromImage(mark));
        markView_->setGeometry((width() - 26) / 2, (height() - 26) / 2, 26, 26);
    }
}

bool TavoVoiceHaloView::showsMark() const { return markView_ != nullptr; }

void TavoVoiceHaloView::feed(double targetLevel) {
    model_.targetLevel = targetLevel;
    // A running timer is left alone, since a restart at each call would put off the next tick.
    if (!timer_.isActive()) timer_.start();
}

void TavoVoiceHaloView::reset() {
    timer_.stop();
    model_ = {};
    update();
}

void TavoVoiceHaloView::setReduceMotion(bool reduceMotion) {
    reduceMotion_ = reduceMotion;
    update();
}

void TavoVoiceHaloView::tick() {
    model_.advance();
    update();
}

void TavoVoiceHaloView::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    // The centre is taken in floating point: QRect's own would round 29 down to 28 and shift the
    // rings off the middle.
    const QPointF centre = QRectF(rect()).center();
    const HaloRings rings = haloRings(model_, reduceMotion_);
    strokeRing(painter, centre, rings.outer);
    strokeRing(painter, centre, rings.inner);

    // The core comes after the rings and covers whatever of them falls within its radius. Its
    // outline, 1 wide at radius 16.5, ends exactly at the core's edge of 17.
    painter.setPen(Qt::NoPen);
    painter.setBrush(TavoPalette::withAlpha(TavoPalette::canvas(), 0.96));
    painter.drawEllipse(centre, 17.0, 17.0);
    strokeCircle(painter, centre, 16.5, TavoPalette::withAlpha(TavoPalette::strongStroke(), 0.86), 1);

    if (markView_) return;
    for (double diameter : {22.0, 15.0, 8.0})
        strokeCircle(painter, centre, diameter / 2, TavoPalette::accentText(), 2.2);
}

} // namespace tavo

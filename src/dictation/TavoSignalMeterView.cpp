/*
 * Draws the meter model as rounded bars and drives its animation. feed passes a block to the model
 * and starts the timer, each tick advances the model one frame and asks for a repaint, and
 * paintEvent only reads the state. Once started, the timer runs until reset.
 */
#include "dictation/TavoSignalMeterView.h"

#include "ui/TavoPalette.h"

#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>

#include <algorithm>
#include <chrono>

namespace tavo {
namespace {

constexpr auto frameInterval = std::chrono::milliseconds(33);
constexpr double barWidth = 8;
constexpr double barPitch = 13; // bar width and the gap of 5
constexpr double span = 86;     // seven bars and six gaps

} // namespace

TavoSignalMeterView::TavoSignalMeterView(QWidget* parent) : QWidget(parent) {
    setAttribute(Qt::WA_TranslucentBackground);
    setFocusPolicy(Qt::NoFocus);
    // The width is the 86 of the bars plus 4 on either side, where the baseline reaches past them.
    setFixedSize(94, 40);
    timer_.setInterval(frameInterval);
    timer_.setTimerType(Qt::PreciseTimer);
    connect(&timer_, &QTimer::timeout, this, &TavoSignalMeterView::tick);
}

void TavoSignalMeterView::feed(std::span<const float> samples) {
    model_.ingest(samples);
    // Starting a running timer would begin its interval anew, so blocks arriving faster than every
    // 33 ms would keep it from ever firing.
    if (!timer_.isActive()) timer_.start();
}

void TavoSignalMeterView::reset() {
    timer_.stop();
    // Clears levels and targets together, so the bars drop at once instead of easing down.
    model_ = {};
    update();
}

void TavoSignalMeterView::setReduceMotion(bool reduceMotion) {
    reduceMotion_ = reduceMotion;
    update();
}

void TavoSignalMeterView::tick() {
    model_.advanceFrame();
    update();
}

void TavoSignalMeterView::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const QRectF bounds(rect());
    const double origin = bounds.center().x() - span / 2;
    const double baseline = bounds.bottom() - 3;
    // With a height of 40 the baseline lies at 37 and a full bar is 32 high, which leaves 5 free
    // above the tallest.
    const double fullHeight = bounds.height() - 8;

    painter.setPen(QPen(TavoPalette::withAlpha(TavoPalette::strongStroke(), 0.72), 1));
    painter.drawLine(QPointF(origin - 4, baseline + 0.5), QPointF(origin + span + 4, baseline + 0.5));

    painter.setPen(Qt::NoPen);
    for (int k = 0; k < SignalMeterModel::barCount; ++k) {
        const MeterBar bar = meterBar(k, model_.levels[k], fullHeight, reduceMotion_);
        const QRectF r(origin + barPitch * k, baseline - bar.height, barWidth, bar.height);
        // Spans the bar's own height, so a short bar shows the whole colour range too.
        QLinearGradient gradient(r.topLeft(), r.bottomLeft());
        gradient.setColorAt(0, TavoPalette::withAlpha(TavoPalette::accentText(), bar.alpha));
        gradient.setColorAt(1, TavoPalette::withAlpha(TavoPalette::accent(), 0.9 * bar.alpha));
        // Never more than half the height: a bar 4 high gets a radius of 2.
        const double radius = std::min(bar.height * 0.5, 3.5);
        QPainterPath path;
        path.addRoundedRect(r, radius, radius);
        painter.fillPath(path, gradient);
    }
}

} // namespace tavo

/*
 * Paints a capability tile, a fan of file cards and a ring of activity dots, using shared helpers
 * for rounded boxes and circles. Each paintEvent() flips the y axis before it draws, so the
 * positions below count upward. The tile and the cards look the same on every paint. The ring
 * depends on a phase that a timer advances between startAnimating() and stopAnimating(), with a
 * repaint scheduled after each step.
 */
#include "ui/TavoKineticVisuals.h"

#include "ui/TavoDecorativeImageView.h"
#include "ui/TavoPalette.h"
#include "ui/TavoReduceMotion.h"

#include <QPainter>
#include <QPainterPath>
#include <QTimer>

#include <cmath>

namespace tavo {
namespace {

namespace P = TavoPalette;
using Kind = TavoCapabilityVisualKind;

QColor alpha(const QColor& color, qreal a) { return P::withAlpha(color, a); }

// Drawings below are given in upward coordinates (y = 0 at the bottom edge).
void flipY(QPainter& painter, int height) {
    painter.translate(0, height);
    painter.scale(1, -1);
}

// Fills through a path, so the painter's current pen and brush are neither used nor changed.
void fillRounded(QPainter& painter, const QRectF& r, qreal radius, const QColor& color) {
    QPainterPath path;
    path.addRoundedRect(r, radius, radius);
    painter.fillPath(path, color);
}

void strokeRounded(QPainter& painter, const QRectF& r, qreal radius, const QColor& color, qreal width) {
    QPainterPath path;
    path.addRoundedRect(r, radius, radius);
    painter.strokePath(path, QPen(color, width));
}

void fillCircle(QPainter& painter, QPointF centre, qreal diameter, const QColor& color) {
    QPainterPath path;
    path.addEllipse(centre, diameter / 2, diameter / 2);
    painter.fillPath(path, color);
}

// Most positions are absolute numbers for a 30 × 30 tile; bounds supplies just the centre. Another
// tile size would need new numbers.
void drawGlyph(QPainter& painter, Kind kind, QRectF bounds) {
    const qreal midY = bounds.center().y();
    switch (kind) {
    case Kind::dictation: {
        // Bars 2 wide start at x = 8, 11.5, 15, 18.5 and 22 and are centred on midY. In a 30-high
        // tile the middle one runs from y = 6 to 24.
        const qreal heights[] = {6, 12, 18, 12, 7};
        for (int i = 0; i < 5; ++i)
            fillRounded(painter, QRectF(8 + 3.5 * i, midY - heights[i] / 2, 2, heights[i]), 1,
                        i == 2 ? P::khaki() : P::accentText());
        break;
    }
    case Kind::meeting: {
        QPainterPath triangle(QPointF(10, 17));
        triangle.lineTo(20, 17);
        triangle.lineTo(15, 10);
        triangle.closeSubpath();
        painter.strokePath(triangle, QPen(alpha(P::accentText(), 0.45), 1));
        // The discs come after the outline so that they cover its corners. With y upward, the
        // khaki one at y = 10 is the lowest.
        fillCircle(painter, {10, 17}, 6, P::accentText());
        fillCircle(painter, {20, 17}, 6, P::accentText());
        fillCircle(painter, {15, 10}, 6, P::khaki());
        break;
    }
    case Kind::audioFile: {
        // Listed back to front: the pages start at (7, 11), (9, 9) and (11, 7), so the front one
        // sits lowest and furthest right. The khaki line then falls on that page.
        const QPointF offsets[] = {{0, 4}, {2, 2}, {4, 0}};
        for (int i = 0; i < 3; ++i) {
            const QRectF page(offsets[i].x() + 7, offsets[i].y() + 7, 13, 16);
            const bool front = i == 2;
            fillRounded(painter, page, 2.5, front ? P::elevatedSurface() : P::hardwareControl());
            strokeRounded(painter, page, 2.5, front ? alpha(P::accentText(), 0.8) : alpha(P::strongStroke(), 0.8), 0.8);
        }
        painter.setPen(QPen(P::khaki(), 1.2));
        painter.drawLine(QPointF(13, 13), QPointF(20, 13));
        break;
    }
    case Kind::voiceStudio: {
        const QPointF centre = bounds.center();
        QPainterPath ring;
        ring.addEllipse(centre, 8, 8);
        painter.strokePath(ring, QPen(alpha(P::accentText(), 0.55), 1));
        for (int i = 0; i < 12; ++i) {
            const qreal angle = 2 * M_PI * i / 12;
            // Dots sit 30° apart, starting at the right. Those at 0, 3, 6 and 9 are larger, those
            // at 0, 4 and 8 are khaki, so the first is both.
            fillCircle(painter, centre + QPointF(8 * std::cos(angle), 8 * std::sin(angle)), i % 3 == 0 ? 2.3 : 1.5,
                       i % 4 == 0 ? P::khaki() : P::accentText());
        }
        fillRounded(painter, QRectF(12, midY - 3, 1.7, 6), 0.85, P::accentText());
        fillRounded(painter, QRectF(15, midY - 5.5, 1.7, 11), 0.85, P::accentText());
        fillRounded(painter, QRectF(18, midY - 3, 1.7, 6), 0.85, P::accentText());
        break;
    }
    }
}

void drawFileCard(QPainter& painter, QPointF centre, qreal degrees, qreal opacity, bool front) {
    painter.save();
    // Turns the card about its own centre: move the centre to the origin, rotate, move back. The
    // save and restore around it keep one card's turn from adding to the next.
    painter.translate(centre);
    painter.rotate(degrees);
    painter.translate(-centre);
    const QRectF card(centre.x() - 31, centre.y() - 20, 62, 40);
    fillRounded(painter, card, 7, alpha(front ? P::elevatedSurface() : P::hardwareControl(), opacity));
    // The outline is inset by 0.5 and its radius reduced from 7 to 6.5, so its corners stay
    // concentric with the card's.
    strokeRounded(painter, card.adjusted(0.5, 0.5, -0.5, -0.5), 6.5,
                  alpha(P::accentText(), (front ? 0.58 : 0.28) * opacity), front ? 1.1 : 0.8);
    if (front) {
        const qreal heights[] = {5, 10, 15, 9, 13, 7, 4};
        for (int i = 0; i < 7; ++i)
            fillRounded(painter,
                        QRectF(card.left() + 10 + 4.2 * i, card.center().y() - heights[i] / 2, 2.1, heights[i]), 1,
                        i == 3 ? P::khaki() : P::accentText());
        // In the flipped view top() is the lower edge on screen, so this dash appears near the
        // card's bottom right.
        fillRounded(painter, QRectF(card.right() - 14, card.top() + 8, 5, 2), 1, alpha(P::secondaryText(), 0.55));
    }
    painter.restore();
}

} // namespace

TavoCapabilityGlyphView::TavoCapabilityGlyphView(TavoCapabilityVisualKind kind, QWidget* parent)
    : QWidget(parent), kind_(kind) {
    // The fixed size matches the absolute coordinates in drawGlyph().
    setFixedSize(30, 30);
    setFocusPolicy(Qt::NoFocus);
    markDecorative(this);
}

void TavoCapabilityGlyphView::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    flipY(painter, height());
    const QRectF tile = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
    fillRounded(painter, tile, 8, alpha(P::hardwareControl(), 0.84));
    strokeRounded(painter, tile, 8, alpha(P::strongStroke(), 0.8), 1);
    drawGlyph(painter, kind_, QRectF(rect()));
}

TavoAudioFileStackVisual::TavoAudioFileStackVisual(QWidget* parent) : QWidget(parent) {
    setFocusPolicy(Qt::NoFocus);
    markDecorative(this);
}

void TavoAudioFileStackVisual::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    flipY(painter, height());
    // The cards are painted back to front: left, right, then the upright one over both.
    const QPointF c = QRectF(rect()).center();
    // Counter-clockwise turns in upward coordinates are positive angles.
    drawFileCard(painter, c + QPointF(-8, 0), 8, 0.45, false);
    drawFileCard(painter, c + QPointF(8, 0), -8, 0.62, false);
    drawFileCard(painter, c, 0, 1, true);
}

TavoActivityIndicatorView::TavoActivityIndicatorView(QWidget* parent) : QWidget(parent) {
    setFixedSize(22, 22);
    setFocusPolicy(Qt::NoFocus);
    markDecorative(this);
    hide();
}

void TavoActivityIndicatorView::startAnimating() {
    show();
    // A second call while running keeps the existing timer. Under Reduce Motion no timer is made,
    // so the ring is visible but isAnimating() stays false. The setting is read here, not during a
    // run.
    if (!timer_ && !TavoReduceMotion::isOn()) {
        timer_ = new QTimer(this);
        timer_->setInterval(50);
        connect(timer_, &QTimer::timeout, this, &TavoActivityIndicatorView::tick);
        timer_->start();
    }
    update();
}

void TavoActivityIndicatorView::stopAnimating() {
    delete timer_;
    // The pointer must be cleared, since isAnimating() and startAnimating() test it. Deleting a
    // null timer does nothing, so a repeated stop is harmless.
    timer_ = nullptr;
    hide();
    phase_ = 0;
}

void TavoActivityIndicatorView::tick() {
    // At 50 ms a step, a full turn takes about 2π / 0.09 ≈ 70 steps, or 3.5 seconds. The phase
    // needs no wrapping within a run because it is used just in sines and cosines.
    phase_ += 0.09;
    update();
}

void TavoActivityIndicatorView::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    flipY(painter, height());
    const QPointF c = QRectF(rect()).center();
    for (int i = 0; i < 14; ++i) {
        const qreal theta = phase_ + 2 * M_PI * i / 14;
        // The pulse v runs from 0 to 1 and sets both opacity (0.24 to 0.92) and diameter (1.4 to
        // 3.1). At phase 0 the first dot has v = 0.5, so opacity 0.58 and diameter 2.25.
        // Subtracting the phase here while theta adds it makes the bright spot run ahead of the
        // dots.
        const qreal v = (std::sin(2 * M_PI * i / 14 - phase_) + 1) / 2;
        const QColor color = alpha(i % 5 == 0 ? P::khaki() : P::accentText(), 0.24 + 0.68 * v);
        fillCircle(painter, c + QPointF(7.2 * std::cos(theta), 7.2 * std::sin(theta)), 1.4 + 1.7 * v, color);
    }
}

} // namespace tavo

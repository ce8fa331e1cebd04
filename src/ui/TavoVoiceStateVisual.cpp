/*
 * Paints the dictation state as a dial with a labelled pill and runs the timer that animates it.
 * State changes and show and hide events all lead to updateAnimation, which alone creates and
 * deletes the timer; each tick then advances phase_ and requests a repaint. paintEvent works
 * everything out again from state_, phase_ and the widget's size, so no drawing is kept between
 * frames. The dial is painted with y running upward, the pill with the widget's usual downward y.
 */
#include "ui/TavoVoiceStateVisual.h"

#include "ui/TavoDecorativeImageView.h"
#include "ui/TavoFont.h"
#include "ui/TavoPalette.h"
#include "ui/TavoReduceMotion.h"

#include <QPainter>
#include <QPainterPath>
#include <QRadialGradient>
#include <QTimer>

#include <cmath>

namespace tavo {
namespace {

namespace P = TavoPalette;
using State = TavoVoiceVisualState;

// Decides both whether the timer may run and whether paintEvent brightens the halo and pulses the
// dots, so a new moving state has to be listed here.
bool isBusy(State state) {
    return state == State::loading || state == State::listening || state == State::transcribing;
}

QColor alpha(const QColor& color, qreal a) { return P::withAlpha(color, a); }

} // namespace

TavoVoiceStateVisual::TavoVoiceStateVisual(QWidget* parent) : QWidget(parent) {
    setFocusPolicy(Qt::NoFocus);
    markDecorative(this);
}

TavoVoiceStateVisual::~TavoVoiceStateVisual() = default;

void TavoVoiceStateVisual::setVisualState(TavoVoiceVisualState state) {
    state_ = state;
    updateAnimation();
    // A still state has no timer to trigger a repaint, so the change is requested here.
    update();
}

bool TavoVoiceStateVisual::isAnimating() const { return timer_ != nullptr; }

void TavoVoiceStateVisual::updateAnimation() {
    // The Reduce Motion setting is read here, when the state is set or the view is shown.
    const bool run = isVisible() && isBusy(state_) && !TavoReduceMotion::isOn();
    if (run) {
        // A running timer is kept, so going from loading to listening carries the phase on without
        // a jump.
        if (timer_) return;
        timer_ = new QTimer(this);
        // Integer division gives 41 ms.
        timer_->setInterval(1000 / 24);
        connect(timer_, &QTimer::timeout, this, &TavoVoiceStateVisual::tick);
        timer_->start();
        return;
    }
    delete timer_;
    timer_ = nullptr;
    // Every still picture is drawn at phase 0, and the next busy state starts from there.
    phase_ = 0;
}

void TavoVoiceStateVisual::tick() {
    phase_ += state_ == State::listening ? 0.045 : 0.026;
    update();
}

// A busy state set while the view was hidden started no timer; this call starts it.
void TavoVoiceStateVisual::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    updateAnimation();
}

void TavoVoiceStateVisual::hideEvent(QHideEvent* event) {
    QWidget::hideEvent(event);
    updateAnimation();
}

QColor TavoVoiceStateVisual::stateColor(State state) {
    switch (state) {
    case State::unavailable: return P::tertiaryText();
    case State::loading:
    case State::transcribing: return P::khaki();
    case State::ready:
    case State::listening: return P::accentText();
    }
    return P::accentText();
}

QString TavoVoiceStateVisual::pillText(State state) {
    switch (state) {
    case State::unavailable: return QStringLiteral("MODEL NEEDED");
    case State::loading: return QStringLiteral("LOADING");
    case State::ready: return QStringLiteral("READY");
    case State::listening: return QStringLiteral("LISTENING");
    case State::transcribing: return QStringLiteral("REFINING");
    }
    return {};
}

// Listening levels swing between 0.28 and 0.84, transcribing ones between 0.24 and 0.64; the term
// in j shifts each bar so that they move as a wave. At phase 0 the listening bars 0 and 1 stand at
// 0.28 and about 0.72. The other states have fixed levels, so while loading only the ticks and
// dots move.
std::array<qreal, 5> TavoVoiceStateVisual::barLevels() const {
    std::array<qreal, 5> levels{};
    for (int j = 0; j < 5; ++j) {
        switch (state_) {
        case State::unavailable: levels[j] = 0.18; break;
        case State::loading: levels[j] = std::array<qreal, 5>{0.24, 0.42, 0.58, 0.42, 0.24}[j]; break;
        case State::ready: levels[j] = std::array<qreal, 5>{0.25, 0.48, 0.72, 0.48, 0.25}[j]; break;
        case State::listening: levels[j] = 0.28 + 0.56 * std::abs(std::sin(3.1 * phase_ + 0.9 * j)); break;
        case State::transcribing: levels[j] = 0.24 + 0.4 * std::abs(std::cos(2.4 * phase_ + 0.72 * j)); break;
        }
    }
    return levels;
}

TavoVoiceStateVisual::Geometry TavoVoiceStateVisual::geometry() const {
    Geometry g;
    // With y running upward, the 6 lifts the dial and leaves room for the pill below it.
    g.centre = QPointF(width() / 2.0, height() / 2.0 + 6);
    g.radius = 0.38 * std::min(width(), height());
    g.coreRadius = 0.43 * g.radius;
    // A 200 × 200 view has radius 76, core radius 32.7 and bars 2.8 wide. The minimum of 2.2 takes
    // over when the shorter side is under about 158.
    g.barWidth = std::max(0.085 * g.coreRadius, 2.2);
    g.barGap = 0.72 * g.barWidth;
    return g;
}

void TavoVoiceStateVisual::paintEvent(QPaintEvent*) {
    if (width() <= 0 || height() <= 0) return;
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const Geometry g = geometry();
    const QColor c = stateColor(state_);
    const bool busy = isBusy(state_);
    const qreal r = g.radius;

    painter.save();
    // Moves the origin to the bottom edge and flips y, to match geometry().
    painter.translate(0, height());
    painter.scale(1, -1);
    const QPointF centre = g.centre;
    const auto circle = [&](qreal radius) {
        QPainterPath path;
        path.addEllipse(centre, radius, radius);
        return path;
    };

    // Halo.
    QRadialGradient halo(centre, 1.2 * r);
    halo.setColorAt(0, alpha(c, busy ? 0.18 : 0.11));
    halo.setColorAt(0.55, alpha(c, 0.04));
    halo.setColorAt(1, Qt::transparent);
    painter.fillPath(circle(1.2 * r), halo);

    // Rings.
    painter.strokePath(circle(r), QPen(alpha(c, 0.34), 1.2));
    painter.strokePath(circle(0.78 * r), QPen(alpha(c, 0.16), 0.8));
    painter.strokePath(circle(0.58 * r), QPen(alpha(c, 0.16), 0.8));

    // Tick scale.
    for (int i = 0; i < 28; ++i) {
        // The scale turns at 0.35 of the phase, while the dot field below turns at the full phase.
        // Ticks 0, 7, 14 and 21 are the major ones, a quarter turn apart.
        const qreal theta = 0.35 * phase_ + 2 * M_PI * i / 28.0;
        const bool major = i % 7 == 0;
        const qreal d0 = (major ? 0.94 : 0.975) * r;
        const QPointF direction(std::cos(theta), std::sin(theta));
        painter.setPen(QPen(alpha(c, major ? 0.52 : 0.22), major ? 1.6 : 0.8));
        painter.drawLine(centre + d0 * direction, centre + 1.03 * r * direction);
    }

    // Dot field: a golden-angle spiral squashed to 88 % in height.
    painter.setPen(Qt::NoPen);
    const qreal fieldRadius = 0.84 * r;
    for (int i = 0; i < 84; ++i) {
        const qreal e = phase_ + 2.399963229728653 * i;
        // Only the positive half of the sine counts, so each dot swells, then rests; s is at most
        // 0.34.
        const qreal s = busy ? 0.34 * std::max(0.0, std::sin(3 * phase_ + 2.2 * e)) : 0.0;
        const qreal l = (i + 0.5) / 84.0;
        // The square root spreads the dots evenly over the area; a plain l would crowd them at the
        // centre.
        const qreal m = fieldRadius * std::sqrt(l);
        const QPointF dot(centre.x() + m * std::cos(e), centre.y() + 0.88 * m * std::sin(e));
        const qreal diameter = (1 - l) * 1.7 + 1.2 + 1.4 * s;
        painter.setBrush(alpha(i % 11 == 0 ? P::khaki() : c, std::min(1.0, (1 - l) * 0.46 + 0.18 + s)));
        painter.drawEllipse(dot, diameter / 2, diameter / 2);
    }

    // Core and bars.
    const qreal k = g.coreRadius;
    // Painted after the dots, so the core covers those near the centre.
    painter.fillPath(circle(k), alpha(P::hardwareControl(), 0.94));
    painter.strokePath(circle(k - 0.5), QPen(alpha(c, 0.48), 1));
    const auto levels = barLevels();
    const qreal w = g.barWidth;
    const qreal gap = g.barGap;
    const qreal x0 = centre.x() - (5 * w + 4 * gap) / 2;
    for (int j = 0; j < 5; ++j) {
        // Short bars stay visible: a core radius of 20 at level 0.18 gives 3.6, raised to 5.
        const qreal b = std::max(k * levels[j], 5.0);
        QPainterPath bar;
        bar.addRoundedRect(QRectF(x0 + j * (w + gap), centre.y() - b / 2, w, b), w / 2, w / 2);
        painter.fillPath(bar, alpha(c, j == 2 ? 1.0 : 0.72));
    }
    // The flip has to end before the text is drawn, or the label would be mirrored.
    painter.restore();

    // Status pill, under the dial (drawn in the widget's own downward coordinates).
    QFont font = TavoFont::monospaced(9.5, QFont::DemiBold);
    font.setLetterSpacing(QFont::AbsoluteSpacing, 0.8);
    const QString text = pillText(state_);
    const QFontMetricsF metrics(font);
    const qreal tw = metrics.horizontalAdvance(text);
    const qreal th = metrics.height();
    // For a 200 × 200 view the upward position is 106 - 76 - 14 = 16, so pointY is 184 and the
    // pill spans 173 to 194.
    const qreal pointY = height() - (centre.y() - r - 14); // p in downward coordinates
    const QRectF pill(centre.x() - tw / 2 - 15, pointY - 11, tw + 30, 21);
    QPainterPath pillShape;
    pillShape.addRoundedRect(pill, 10.5, 10.5);
    painter.fillPath(pillShape, alpha(P::hardwareControl(), 0.86));
    QPainterPath pillBorder;
    pillBorder.addRoundedRect(pill.adjusted(0.5, 0.5, -0.5, -0.5), 10, 10);
    painter.strokePath(pillBorder, QPen(alpha(c, 0.3), 1));
    painter.setFont(font);
    painter.setPen(c);
    // drawText takes the baseline, hence the ascent added to the top of the centred line.
    painter.drawText(QPointF(pill.center().x() - tw / 2, pill.center().y() - th / 2 + metrics.ascent()), text);
}

} // namespace tavo

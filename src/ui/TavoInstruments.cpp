/*
 * Paints three small decorative widgets: a knob, a meter scale and a round picture. The knob's
 * colour and glint follow one flag, whose setter schedules the repaint. The meter draws its ticks
 * and labels from one table of marks, the lines in upward coordinates and the text in the widget's
 * normal ones. The picture is loaded once in the constructor, and painting crops and clips it.
 */
#include "ui/TavoInstruments.h"

#include "ui/BundleResources.h"
#include "ui/TavoDecorativeImageView.h"
#include "ui/TavoFont.h"
#include "ui/TavoPalette.h"

#include <QPainter>
#include <QPainterPath>

#include <cmath>

namespace tavo {
namespace {

namespace P = TavoPalette;

// Draws in upward coordinates: y = 0 at the bottom edge.
void flipY(QPainter& painter, int height) {
    // The order matters: with the translation first, a point y lands at height - y, so 7.5 in a
    // 34-high view is painted at 26.5. Text drawn under this transform would come out mirrored.
    painter.translate(0, height);
    painter.scale(1, -1);
}

// The index in the table is the mark number that labelAnchor() and tick() take; x is the label's
// centre.
struct Mark {
    const char* label;
    qreal x;
};
constexpr Mark marks[] = {{"-30", 14}, {"-18", 35}, {"-12", 56}, {"-6", 76}, {"0", 93}};

} // namespace

TavoHardwareDialView::TavoHardwareDialView(QWidget* parent) : QWidget(parent) {
    setObjectName(QStringLiteral("tavo.model.dial"));
    setFocusPolicy(Qt::NoFocus);
    markDecorative(this);
}

void TavoHardwareDialView::setActive(bool active) {
    active_ = active;
    update();
}

// Works from a QRectF because QRect::center() rounds to whole pixels. A 100 × 50 view gives a face
// at (33, 8).
QRectF TavoHardwareDialView::faceRect() const {
    const QRectF bounds(rect());
    return {bounds.center().x() - 17, bounds.center().y() - 17, 34, 34};
}

QColor TavoHardwareDialView::knobColor() const {
    return active_ ? P::primaryText() : QColor::fromRgbF(0.205f, 0.205f, 0.205f);
}

void TavoHardwareDialView::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const QRectF face = faceRect();
    const auto rounded = [](const QRectF& r, qreal radius) {
        QPainterPath path;
        path.addRoundedRect(r, radius, radius);
        return path;
    };
    // The shadow lies 1 lower and is painted first, so the face covers it except for a thin strip
    // at the bottom.
    painter.fillPath(rounded(face.translated(0, 1), 6), QColor::fromRgbF(0, 0, 0, 0.68f));
    painter.fillPath(rounded(face, 6), P::hardwareControl());
    painter.strokePath(rounded(face, 6), QPen(P::strongStroke(), 1));
    const QRectF well = face.adjusted(4, 4, -4, -4);
    painter.fillPath(rounded(well, 5), QColor::fromRgbF(0, 0, 0, 0.52f));
    painter.strokePath(rounded(well, 5), QPen(P::stroke(), 1));
    const QRectF knob = face.adjusted(8, 8, -8, -8);
    painter.setBrush(knobColor());
    painter.setPen(QPen(QColor::fromRgbF(0, 0, 0, 0.72f), 1));
    painter.drawEllipse(knob);
    // The glint near the knob's upper left (3 in from its left, 1 below its top edge).
    painter.setPen(Qt::NoPen);
    painter.setBrush(QColor::fromRgbF(1, 1, 1, float(glintOpacity())));
    painter.drawEllipse(QRectF(knob.left() + 3, knob.top() + 3, 5, 3));
}

TavoAnalogMeterView::TavoAnalogMeterView(QWidget* parent) : QWidget(parent) {
    setObjectName(QStringLiteral("tavo.model.analog-meter"));
    setFocusPolicy(Qt::NoFocus);
    markDecorative(this);
    setFont(TavoFont::monospaced(8.5, QFont::Medium));
}

QStringList TavoAnalogMeterView::labels() {
    QStringList list;
    for (const Mark& mark : marks)
        list << QString::fromLatin1(mark.label);
    return list;
}

// A mark outside 0 to 4 gives the point (0, 0) instead of reading past the table.
QPointF TavoAnalogMeterView::labelAnchor(int mark) const {
    if (mark < 0 || mark >= int(std::size(marks))) return {};
    return {marks[mark].x, 18.5};
}

// The outer ticks start at the arc's ends and lean outwards. The inner ones are 5.5 long and start
// higher towards the middle: mark 1 at 7.5 + 7 × sin 45° ≈ 12.45, mark 2 at 14.5.
QLineF TavoAnalogMeterView::tick(int mark) const {
    const auto vertical = [](qreal x, qreal angle) {
        const qreal y0 = 7.5 + 7 * std::sin(angle);
        return QLineF(x, y0, x, y0 + 5.5);
    };
    switch (mark) {
    case 0: return {17, 7.5, 9, 14};
    case 1: return vertical(35, M_PI / 4);
    case 2: return vertical(56, M_PI / 2);
    case 3: return vertical(76, 3 * M_PI / 4);
    case 4: return {width() - 8.0, 7.5, width() - 3.0, 14.5};
    default: return {};
    }
}

void TavoAnalogMeterView::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.save();
    flipY(painter, height());
    QPainterPath arc(arcStart());
    // The curve is pulled towards the control points without reaching them: its top is (7.5 + 3 ×
    // 18 + 3 × 18 + 7.5) / 8 ≈ 15.4.
    arc.cubicTo(QPointF(36, 18), QPointF(71, 18), arcEnd());
    painter.strokePath(arc, QPen(P::meterAccent(), 1.2));
    painter.setPen(QPen(P::meterAccent(), 1));
    for (int i = 0; i < int(std::size(marks)); ++i)
        painter.drawLine(tick(i));
    // Undoes the flip before the text is drawn; the pen set since save() goes with it and is set
    // again below.
    painter.restore();
    painter.setFont(font());
    painter.setPen(P::meterAccent());
    const QFontMetricsF metrics(font());
    for (int i = 0; i < int(std::size(marks)); ++i) {
        const QString label = QString::fromLatin1(marks[i].label);
        const QPointF anchor = labelAnchor(i);
        const qreal w = metrics.horizontalAdvance(label);
        // The label's box stands on y = 18.5; its baseline lies `descent` above that.
        const qreal baseline = height() - anchor.y() - metrics.descent();
        painter.drawText(QPointF(anchor.x() - w * 0.5, baseline), label);
    }
}

TavoCircularPortraitView::TavoCircularPortraitView(QWidget* parent) : QWidget(parent) {
    setFocusPolicy(Qt::NoFocus);
    markDecorative(this);
    portrait_ = BundleResources::image(QStringLiteral("SplashArtwork"));
    // If neither image loads, the portrait stays null and paintEvent() leaves just the filled disc
    // and its ring.
    if (portrait_.isNull()) portrait_ = BundleResources::image(QStringLiteral("MenuBarIcon"));
}

QRectF TavoCircularPortraitView::sourceRect(QSizeF size) {
    return {0.16 * size.width(), 0.04 * size.height(), 0.68 * size.width(), 0.62 * size.height()};
}

void TavoCircularPortraitView::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    const QRectF r = QRectF(rect()).adjusted(2, 2, -2, -2);
    painter.save();
    QPainterPath disc;
    disc.addEllipse(r);
    painter.setClipPath(disc);
    painter.fillRect(r, P::meterTrack());
    if (!portrait_.isNull()) painter.drawImage(r, portrait_, sourceRect(portrait_.size()));
    // Drops the clip, so the ring is stroked whole. Its half-unit inset keeps the 1-wide line
    // inside the disc's edge.
    painter.restore();
    painter.setPen(QPen(P::withAlpha(P::khaki(), 0.5), 1));
    painter.setBrush(Qt::NoBrush);
    painter.drawEllipse(r.adjusted(0.5, 0.5, -0.5, -0.5));
}

} // namespace tavo

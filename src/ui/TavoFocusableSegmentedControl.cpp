/*
 * Lays out, paints and operates a row of text segments of which at most one is selected. Clicks,
 * Left/Right and chooseSegment() go through activate(), which stores the selection, tells
 * assistive technologies and then emits the signal; setSelectedSegment() does the same without the
 * signal. Painting and hit testing both rely on segmentRect(), so what is drawn and what can be
 * clicked agree. The focus ring is kept as a paint part that updateRing() refreshes on focus, size
 * and enabled changes.
 */
#include "ui/TavoFocusableSegmentedControl.h"

#include "ui/TavoApplication.h"
#include "ui/TavoFont.h"
#include "ui/TavoPalette.h"

#include <QAccessible>
#include <QFocusEvent>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>

#include <cmath>

namespace tavo {
namespace {

namespace P = TavoPalette;
const QString ringName = QStringLiteral("tavo.segmented-control.keyboard-focus");
constexpr qreal inset = 3;
constexpr qreal padding = 14;

} // namespace

TavoFocusableSegmentedControl::TavoFocusableSegmentedControl(QWidget* parent) : QWidget(parent) {
    setFocusPolicy(Qt::StrongFocus);
    setFont(TavoFont::system(12, QFont::Medium));
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    PaintPart& ring = parts_[ringName];
    ring.visible = false;
    ring.color = P::accentText();
    ring.lineWidth = 2;
    ring.radius = 5;
}

void TavoFocusableSegmentedControl::setSegments(const QStringList& labels) {
    if (labels == labels_) return;
    labels_ = labels;
    // The selection is kept by index, not by label: with segment 2 selected, a new list of three
    // keeps 2, while a list of two clears it to -1.
    if (selected_ >= int(labels_.size())) selected_ = -1;
    updateGeometry();
    update();
    // The segments are children of this control to a screen reader, so a new list has to be
    // reported as a change of children.
    if (QAccessible::isActive()) {
        QAccessibleEvent reorder(this, QAccessible::ObjectReorder);
        QAccessible::updateAccessibility(&reorder);
    }
}

void TavoFocusableSegmentedControl::setSelectedSegment(int index) {
    const int next = index >= 0 && index < int(labels_.size()) ? index : -1;
    const bool changed = next != selected_;
    selected_ = next;
    update();
    if (changed) announceSelection();
}

void TavoFocusableSegmentedControl::chooseSegment(int index) { activate(index); }

// Sends nothing while no segment is selected. The child number in both events is the segment
// index, so the accessible children must stay in the order of labels_.
void TavoFocusableSegmentedControl::announceSelection() {
    if (!QAccessible::isActive() || selected_ < 0) return;
    if (hasFocus()) {
        QAccessibleEvent focus(this, QAccessible::Focus);
        focus.setChild(selected_);
        QAccessible::updateAccessibility(&focus);
    }
    QAccessibleEvent selection(this, QAccessible::Selection);
    selection.setChild(selected_);
    QAccessible::updateAccessibility(&selection);
}

QSize TavoFocusableSegmentedControl::sizeHint() const {
    const QFontMetricsF metrics(font());
    qreal width = 2 * inset;
    // Each label's width is rounded up before the padding is added: a 40.2 wide label takes 41 +
    // 28 = 69, and two of them make the control 6 + 138 = 144 wide. segmentRect() repeats this sum
    // and has to change with it.
    for (const QString& label : labels_)
        width += std::ceil(metrics.horizontalAdvance(label)) + 2 * padding;
    return {int(std::ceil(width)), 30};
}

QSize TavoFocusableSegmentedControl::minimumSizeHint() const { return sizeHint(); }

QRectF TavoFocusableSegmentedControl::segmentRect(int index) const {
    if (index < 0 || index >= int(labels_.size())) return {};
    const QFontMetricsF metrics(font());
    const qreal natural = sizeHint().width() - 2 * inset;
    const qreal available = width() - 2 * inset;
    // Spreads extra or missing width in proportion to the natural widths. Two segments of 69 in a
    // control 282 wide get a factor of 276 / 138 = 2, so each is 138 wide and the second starts at
    // 3 + 138 = 141.
    const qreal stretch = natural > 0 ? available / natural : 1;
    qreal x = inset;
    for (int i = 0; i < index; ++i)
        x += (std::ceil(metrics.horizontalAdvance(labels_[i])) + 2 * padding) * stretch;
    const qreal w = (std::ceil(metrics.horizontalAdvance(labels_[index])) + 2 * padding) * stretch;
    return {x, inset, w, height() - 2 * inset};
}

// The part stores its rectangle and visibility instead of working them out while painting, so
// anything that changes focus, size or the enabled state has to call this.
void TavoFocusableSegmentedControl::updateRing() {
    PaintPart& ring = parts_[ringName];
    ring.color = P::accentText();
    ring.rect = QRectF(rect()).adjusted(1.5, 1.5, -1.5, -1.5);
    ring.visible = hasFocus() && isEnabled() && !focusPassedOn_;
    update();
}

void TavoFocusableSegmentedControl::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    QPainterPath track;
    track.addRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), 7, 7);
    painter.fillPath(track, P::hardwareControl());
    painter.strokePath(track, QPen(P::stroke(), 1));
    painter.setFont(font());
    for (int i = 0; i < int(labels_.size()); ++i) {
        const QRectF segment = segmentRect(i);
        const bool selected = i == selected_;
        if (selected) {
            QPainterPath pill;
            pill.addRoundedRect(segment, 5, 5);
            painter.fillPath(pill, P::elevatedSurface());
            painter.strokePath(pill, QPen(P::strongStroke(), 1));
        }
        QColor color = selected ? P::primaryText() : P::secondaryText();
        if (!isEnabled()) color = P::withAlpha(color, 0.5);
        painter.setPen(color);
        const QFontMetricsF metrics(font());
        // The text is cut 8 narrower than its segment, which leaves at least about 4 free on
        // either side.
        painter.drawText(segment, Qt::AlignCenter, metrics.elidedText(labels_[i], Qt::ElideRight, segment.width() - 8));
    }
    if (const PaintPart* ring = parts_.find(ringName)) drawPaintPart(painter, *ring);
}

// Choosing the segment that is already selected still emits the signal, though nothing is
// announced. The signal comes last, so a slot that asks for selectedSegment() gets the new index.
void TavoFocusableSegmentedControl::activate(int index) {
    if (index < 0 || index >= int(labels_.size())) return;
    const bool changed = index != selected_;
    selected_ = index;
    update();
    if (changed) announceSelection();
    Q_EMIT segmentActivated(index);
}

void TavoFocusableSegmentedControl::mousePressEvent(QMouseEvent* event) {
    if (event->button() != Qt::LeftButton) return QWidget::mousePressEvent(event);
    // A press on the 3 wide margin around the segments hits none of them and changes nothing.
    for (int i = 0; i < int(labels_.size()); ++i)
        if (segmentRect(i).contains(event->position())) return activate(i);
}

void TavoFocusableSegmentedControl::keyPressEvent(QKeyEvent* event) {
    const int count = int(labels_.size());
    if (count > 0 && (event->key() == Qt::Key_Left || event->key() == Qt::Key_Right)) {
        const int step = event->key() == Qt::Key_Left ? -1 : 1;
        // With nothing selected the start lies just outside the row: among three segments Right
        // goes from -1 to 0 and Left from 3 to 2.
        const int from = selected_ < 0 ? (step > 0 ? -1 : count) : selected_;
        const int next = std::clamp(from + step, 0, count - 1);
        // At either end the clamp gives back the current index, so no signal is emitted; the key
        // still counts as handled and does not reach the parent.
        if (next != selected_) activate(next);
        return;
    }
    QWidget::keyPressEvent(event);
}

void TavoFocusableSegmentedControl::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    updateRing();
}

void TavoFocusableSegmentedControl::changeEvent(QEvent* event) {
    QWidget::changeEvent(event);
    if (event->type() == QEvent::EnabledChange) updateRing();
}

void TavoFocusableSegmentedControl::focusInEvent(QFocusEvent* event) {
    QWidget::focusInEvent(event);
    const bool tabReason = event->reason() == Qt::TabFocusReason || event->reason() == Qt::BacktabFocusReason;
    // Has to be set before updateRing(), which reads it to decide whether the ring shows.
    focusPassedOn_ = tabReason && !CurrentEvent::isKeyboardFocus(*event);
    updateRing();
    // The control has focus by now, so this reports the selected segment as the focused element as
    // well as the selection.
    announceSelection();
}

void TavoFocusableSegmentedControl::focusOutEvent(QFocusEvent* event) {
    QWidget::focusOutEvent(event);
    focusPassedOn_ = false;
    updateRing();
}

} // namespace tavo

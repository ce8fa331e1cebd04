/*
 * Draws a push button in one of five kinds and tracks when it must show a keyboard focus ring.
 * restyle() turns kind and enabled state into stored colours, updateRing() places and shows the
 * ring, and paintEvent() only reads their results, so a change of title, font, size, focus or
 * enabled state has to pass through one of them. A button that is disabled while it has keyboard
 * focus remembers this and can take the focus back when it is enabled again.
 */
#include "ui/TavoActionButton.h"

#include "ui/ButtonKeys.h"
#include "ui/TavoApplication.h"
#include "ui/TavoFont.h"
#include "ui/TavoLayer.h"
#include "ui/TavoMotion.h"
#include "ui/TavoPalette.h"

#include <QFocusEvent>
#include <QKeyEvent>
#include <QPainter>
#include <QPainterPath>

#include <cmath>

namespace tavo {
namespace {

namespace P = TavoPalette;
const QString ringName = QStringLiteral("tavo.button.keyboard-focus");

QColor systemRed() { return QColor::fromRgbF(1.0f, 0.271f, 0.227f); }

// Mixes each channel in a straight line, 0 giving `from` and 1 giving `to`, always opaque. A green
// of 0.271 mixed with 1.0 at 0.18 becomes 0.271 + 0.729 * 0.18, about 0.40.
QColor blend(const QColor& from, const QColor& to, double fraction) {
    return QColor::fromRgbF(float(from.redF() + (to.redF() - from.redF()) * fraction),
                            float(from.greenF() + (to.greenF() - from.greenF()) * fraction),
                            float(from.blueF() + (to.blueF() - from.blueF()) * fraction), 1.0f);
}

} // namespace

TavoActionButton::TavoActionButton(const QString& title, Kind kind, QWidget* parent)
    : QAbstractButton(parent), kind_(kind), pressLayer_(new TavoLayer(this)) {
    // Runs before setText(), as it needs the old title for comparison; here that is still empty.
    nameForScreenReaders(text(), title);
    setText(title);
    // Reached by Tab, never taken by a click: an action that writes into a field (a dictation
    // stopped with "Stop & Insert") must find that field still focused, as on a toolbar.
    setFocusPolicy(Qt::TabFocus);
    setAttribute(Qt::WA_Hover, false);
    // The button draws its own accent ring for keyboard focus, never the system focus frame.
    setAttribute(Qt::WA_MacShowFocusRect, false);
    setFont(kind == Kind::hardware ? TavoFont::system(12, QFont::Medium) : TavoFont::system(12.5, QFont::DemiBold));
    setSizePolicy(QSizePolicy::Minimum, QSizePolicy::Fixed);
    setMinimumHeight(kind == Kind::hardware ? 34 : 40);
    PaintPart& ring = parts_[ringName];
    ring.visible = false;
    ring.color = P::accentText();
    ring.lineWidth = 1.5;
    ring.radius = 4;
    TavoMotion::followPresses(*this, *pressLayer_);
    connect(pressLayer_, &TavoLayer::changed, this, qOverload<>(&QWidget::update));
    restyle();
}

TavoActionButton::~TavoActionButton() = default;

void TavoActionButton::nameForScreenReaders(const QString& previous, const QString& title) {
    // The title is drawn as written, "&" included; a screen reader would otherwise take it for a
    // push button's mnemonic marker and drop it ("Stop  Insert"). A name a page gave stays.
    const QString name = accessibleName();
    // A name equal to the previous title was set here and may be replaced. Going from "Stop &
    // Insert" to "Start" clears it, and Qt falls back to the button's text.
    if (!name.isEmpty() && name != previous) return;
    setAccessibleName(title.contains(QLatin1Char('&')) ? title : QString());
}

void TavoActionButton::setTitle(const QString& title) {
    // The order matters: after setText() the old title would be lost, and a name set here would
    // look like one given by the page.
    nameForScreenReaders(text(), title);
    setText(title);
    restyle();
    updateGeometry();
}

void TavoActionButton::setTitleFont(const QFont& font) {
    setFont(font);
    restyle();
    updateGeometry();
}

qreal TavoActionButton::pressScale() const { return pressLayer_->scaleX(); }

void TavoActionButton::restyle() {
    const bool enabled = isEnabled();
    switch (kind_) {
    case Kind::primary:
        fill_ = enabled ? P::accent() : P::elevatedSurface();
        borderWidth_ = 1;
        border_ = enabled ? P::withAlpha(P::accentText(), 0.55) : P::stroke();
        titleColor_ = enabled ? P::onAccentText() : P::withAlpha(P::primaryText(), 0.7);
        break;
    case Kind::secondary:
        fill_ = P::elevatedSurface();
        borderWidth_ = 1;
        border_ = enabled ? P::strongStroke() : P::stroke();
        titleColor_ = enabled ? P::primaryText() : P::withAlpha(P::primaryText(), 0.7);
        break;
    case Kind::hardware:
        fill_ = P::hardwareButtonSurface();
        borderWidth_ = 1;
        border_ = P::hardwareButtonBorder();
        titleColor_ = enabled ? P::hardwareControlText() : P::withAlpha(P::hardwareControlText(), 0.88);
        break;
    case Kind::quiet:
        fill_ = Qt::transparent;
        // With no border width the border colour is never painted, so it is left as it was.
        borderWidth_ = 0;
        titleColor_ = enabled ? P::secondaryText() : P::withAlpha(P::secondaryText(), 0.86);
        break;
    case Kind::danger:
        fill_ = enabled ? P::withAlpha(systemRed(), 0.16) : P::elevatedSurface();
        borderWidth_ = 1;
        border_ = enabled ? P::withAlpha(systemRed(), 0.68) : P::stroke();
        titleColor_ = enabled ? blend(systemRed(), P::primaryText(), 0.18) : P::withAlpha(P::primaryText(), 0.7);
        break;
    }
    // paintEvent() uses titleColor_ itself; the palette carries the same colour for code that
    // reads it from the widget.
    QPalette palette = this->palette();
    palette.setColor(QPalette::ButtonText, titleColor_);
    setPalette(palette);
    updateRing();
    update();
}

void TavoActionButton::updateRing() {
    PaintPart& ring = parts_[ringName];
    ring.color = P::accentText();
    // The 1.5 wide line is centred on this rectangle, so it covers 1.75 to 3.25 from the edge and
    // stays inside the button's border.
    ring.rect = QRectF(rect()).adjusted(2.5, 2.5, -2.5, -2.5);
    // All three are needed: focus gained by mouse or lost since, or a disabled button, shows no
    // ring.
    ring.visible = showsKeyboardFocus_ && hasFocus() && isEnabled();
    update();
}

QSize TavoActionButton::sizeHint() const {
    const QFontMetricsF metrics(font());
    // Rounded up so the title is not cut by a fraction. A title 60.2 wide and 15 high gives 85 by
    // 34 for hardware and 93 by 40 for the other kinds.
    const int width = int(std::ceil(metrics.horizontalAdvance(text())));
    const int height = int(std::ceil(metrics.height()));
    if (kind_ == Kind::hardware) return {width + 24, std::max(height + 12, 34)};
    return {width + 32, std::max(height + 16, 40)};
}

// Allows half the width, as paintEvent() shortens a title that does not fit.
QSize TavoActionButton::minimumSizeHint() const { return {sizeHint().width() / 2, sizeHint().height()}; }

void TavoActionButton::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    // Applied before any drawing, so fill, border, title and ring shrink together.
    TavoMotion::applyPressScale(painter, QRectF(rect()), *pressLayer_);
    const QRectF bounds = QRectF(rect());
    QPainterPath shape;
    // Half the border width keeps the stroke, which is centred on the path, within the widget
    // instead of clipped at its edge.
    const qreal inset = borderWidth_ / 2;
    shape.addRoundedRect(bounds.adjusted(inset, inset, -inset, -inset), 8, 8);
    painter.fillPath(shape, fill_);
    if (borderWidth_ > 0) painter.strokePath(shape, QPen(border_, borderWidth_));
    painter.setFont(font());
    painter.setPen(titleColor_);
    const QFontMetricsF metrics(font());
    // Leaves 8 on each side; the lower bound of 0 covers a button narrower than 16.
    const QString shown = metrics.elidedText(text(), Qt::ElideRight, std::max(0.0, bounds.width() - 16));
    painter.drawText(bounds, Qt::AlignCenter | Qt::TextSingleLine, shown);
    if (const PaintPart* ring = parts_.find(ringName)) drawPaintPart(painter, *ring);
}

void TavoActionButton::resizeEvent(QResizeEvent* event) {
    QAbstractButton::resizeEvent(event);
    updateRing();
}

void TavoActionButton::changeEvent(QEvent* event) {
    QAbstractButton::changeEvent(event);
    // Also ends the event that setPalette() in restyle() causes, which would otherwise call
    // restyle() again without end.
    if (event->type() != QEvent::EnabledChange) return;
    if (!isEnabled() && regainsKeyboardFocus_) {
        // Qt moves the focus away before it sends this event, so the window's focus widget is
        // already the one that took over.
        focusSuccessor_ = window()->focusWidget();
    } else if (isEnabled() && regainsKeyboardFocus_) {
        regainsKeyboardFocus_ = false;
        // Focus returns only if it has not moved on. If disabling passed it to a text field and
        // the user then went elsewhere, it stays there.
        if (window()->focusWidget() == focusSuccessor_.data()) {
            // The focus the keyboard gave it comes back with its ring.
            restoringKeyboardFocus_ = true;
            setFocus(Qt::TabFocusReason);
            restoringKeyboardFocus_ = false;
        }
    }
    restyle();
}

void TavoActionButton::focusInEvent(QFocusEvent* event) {
    QAbstractButton::focusInEvent(event);
    // The restoring flag is set just around setFocus(), so the ring returns even if the event
    // being handled is not a key press.
    showsKeyboardFocus_ = restoringKeyboardFocus_ || CurrentEvent::isKeyboardFocus(*event);
    regainsKeyboardFocus_ = false;
    updateRing();
}

void TavoActionButton::focusOutEvent(QFocusEvent* event) {
    QAbstractButton::focusOutEvent(event);
    // Read before the ring flag is cleared below. Losing focus while disabled marks it for return;
    // a normal Tab away does not.
    regainsKeyboardFocus_ = showsKeyboardFocus_ && !isEnabled();
    showsKeyboardFocus_ = false;
    updateRing();
}

void TavoActionButton::keyPressEvent(QKeyEvent* event) {
    if (ButtonKeys::pressOnEnter(*this, *event)) return;
    QAbstractButton::keyPressEvent(event);
}

} // namespace tavo

/*
 * A small round-ringed button that explains something in a popover beside it. Any click, from the
 * mouse or the keyboard, reaches showInfo(), which builds a fresh popover from the stored title
 * and detail, places it on the screen and shows it. The focus handlers record whether focus came
 * from the keyboard, and updateRing() turns that into the ring that paintEvent() draws over the
 * symbol.
 */
#include "ui/TavoInfoButton.h"

#include "ui/ButtonKeys.h"
#include "ui/TavoApplication.h"
#include "ui/TavoFont.h"
#include "ui/TavoLabel.h"
#include "ui/TavoPalette.h"
#include "ui/TavoSymbol.h"

#include <QFocusEvent>
#include <QFrame>
#include <QKeyEvent>
#include <QPainter>
#include <QPainterPath>
#include <QScreen>
#include <QVBoxLayout>

namespace tavo {
namespace {

namespace P = TavoPalette;
const QString ringName = QStringLiteral("tavo.info-button.keyboard-focus");

// The popover: a transient panel that closes when the user clicks elsewhere or presses Escape.
class InfoPopover : public QFrame {
public:
    InfoPopover(const QString& title, const QString& detail, QWidget* parent) : QFrame(parent, Qt::Popup) {
        // The popover frees itself when it closes, so every click creates a new one and nothing
        // may rely on an old one after that.
        setAttribute(Qt::WA_DeleteOnClose);
        setAttribute(Qt::WA_TranslucentBackground);
        setObjectName(QStringLiteral("tavo.info-button.popover"));
        // The size is fixed here, before the popover is shown, because showInfo() already needs
        // its width and height to place it.
        setFixedSize(320, 116);
        auto* content = new QWidget(this);
        content->setGeometry(0, 0, 320, 116);
        auto* stack = new QVBoxLayout(content);
        stack->setContentsMargins(16, 0, 16, 0);
        stack->setSpacing(7);
        // This stretch and the one after the labels share the spare height, which centres the two
        // texts vertically.
        stack->addStretch();
        auto* titleLabel = new TavoLabel(title);
        titleLabel->setFont(TavoFont::system(14, QFont::DemiBold));
        titleLabel->setTextColor(P::primaryText());
        auto* detailLabel = new TavoLabel(detail);
        detailLabel->setFont(TavoFont::system(12.5));
        detailLabel->setTextColor(P::secondaryText());
        stack->addWidget(titleLabel);
        stack->addWidget(detailLabel);
        stack->addStretch();
    }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        QPainterPath shape;
        // The half-pixel inset puts the 1 wide border on whole pixels and keeps it inside the
        // widget.
        shape.addRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), 10, 10);
        painter.fillPath(shape, P::elevatedSurface());
        painter.strokePath(shape, QPen(P::strongStroke(), 1));
    }
};

} // namespace

TavoInfoButton::TavoInfoButton(const QString& title, const QString& detail, QWidget* parent)
    : QAbstractButton(parent), infoTitle_(title), infoDetail_(detail) {
    setFocusPolicy(Qt::StrongFocus);
    setFixedSize(22, 22);
    setToolTip(detail);
    // The button shows only a symbol, so its spoken name is built from the title: "Tempo" is read
    // as "More about Tempo".
    setAccessibleName(QStringLiteral("More about ") + title);
    setAccessibleDescription(detail);
    PaintPart& ring = parts_[ringName];
    ring.visible = false;
    ring.ellipse = true;
    ring.color = P::accentText();
    ring.lineWidth = 1.5;
    // Connected to clicked rather than to a mouse event, so Space, which QAbstractButton handles,
    // opens the popover too.
    connect(this, &QAbstractButton::clicked, this, &TavoInfoButton::showInfo);
    updateRing();
}

void TavoInfoButton::showInfo() {
    auto* popover = new InfoPopover(infoTitle_, infoDetail_, this);
    popover_ = popover;
    // To the right of the button, centred on it, kept on the screen.
    const QPoint anchor = mapToGlobal(QPoint(width() + 6, height() / 2 - popover->height() / 2));
    QPoint position = anchor;
    if (const QScreen* screen = this->screen()) {
        const QRect area = screen->availableGeometry();
        // Keeps the popover inside the area free of panels: with a left edge of 0 and a right edge
        // of 1919, x is at most 1919 - 320 = 1599. The inner std::max keeps the upper bound from
        // falling below the lower one, which std::clamp requires; on a screen too small for the
        // popover it then sits at the left or top edge.
        position.setX(std::clamp(position.x(), area.left(), std::max(area.left(), area.right() - popover->width())));
        position.setY(std::clamp(position.y(), area.top(), std::max(area.top(), area.bottom() - popover->height())));
    }
    popover->move(position);
    popover->show();
}

void TavoInfoButton::updateRing() {
    PaintPart& ring = parts_[ringName];
    ring.color = P::accentText();
    ring.rect = QRectF(rect()).adjusted(1.5, 1.5, -1.5, -1.5);
    // All three are needed: focus gained by a click shows no ring, and a disabled button shows
    // none either.
    ring.visible = showsKeyboardFocus_ && hasFocus() && isEnabled();
    update();
}

void TavoInfoButton::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    // Rendered for the device pixel ratio of the current screen, so the 16x16 symbol is not scaled
    // up on a dense display.
    const QImage symbol =
        TavoSymbol::image(QStringLiteral("info.circle"), QSizeF(16, 16), P::secondaryText(), devicePixelRatioF());
    if (!symbol.isNull()) painter.drawImage(QPointF((width() - 16) / 2.0, (height() - 16) / 2.0), symbol);
    if (const PaintPart* ring = parts_.find(ringName)) drawPaintPart(painter, *ring);
}

// The ring keeps its own rectangle, which has to follow the widget's size.
void TavoInfoButton::resizeEvent(QResizeEvent* event) {
    QAbstractButton::resizeEvent(event);
    updateRing();
}

void TavoInfoButton::changeEvent(QEvent* event) {
    QAbstractButton::changeEvent(event);
    if (event->type() == QEvent::EnabledChange) updateRing();
}

void TavoInfoButton::focusInEvent(QFocusEvent* event) {
    QAbstractButton::focusInEvent(event);
    // Recorded when focus arrives because updateRing() also runs later, on resize and enabled
    // changes, when the focus event is gone.
    showsKeyboardFocus_ = CurrentEvent::isKeyboardFocus(*event);
    updateRing();
}

void TavoInfoButton::focusOutEvent(QFocusEvent* event) {
    QAbstractButton::focusOutEvent(event);
    showsKeyboardFocus_ = false;
    updateRing();
}

void TavoInfoButton::keyPressEvent(QKeyEvent* event) {
    // A true result means the key has been dealt with, so it must not also reach the base class;
    // other keys, Space among them, go on to QAbstractButton.
    if (ButtonKeys::pressOnEnter(*this, *event)) return;
    QAbstractButton::keyPressEvent(event);
}

} // namespace tavo

#include "ui/TavoScrollView.h"

#include "ui/TavoPalette.h"

#include <QEvent>
#include <QPainter>
#include <QPainterPath>
#include <QProxyStyle>
#include <QScrollBar>

namespace tavo {
namespace {

namespace P = TavoPalette;

// Scroll bars that overlay the content and fade out when idle.
class TransientScrollBarStyle : public QProxyStyle {
public:
    using QProxyStyle::QProxyStyle;
    int styleHint(StyleHint hint, const QStyleOption* option, const QWidget* widget,
                  QStyleHintReturn* data) const override {
        if (hint == SH_ScrollBar_Transient) return 1;
        return QProxyStyle::styleHint(hint, option, widget, data);
    }
};

} // namespace

TavoScrollView::TavoScrollView(QWidget* parent) : QScrollArea(parent) {
    setFrameShape(QFrame::NoFrame);
    setWidgetResizable(true);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    viewport()->setAutoFillBackground(false);
    makeScrollBarsTransient(*this);
    // Reached by Tab, never taken by a click: a click on a button of the page would otherwise
    // hand the focus up to the page itself, away from the field the button acts on.
    setFocusPolicy(Qt::TabFocus);
}

void TavoScrollView::makeScrollBarsTransient(QAbstractScrollArea& area) {
    // Only the vertical bar fades: a wheel scrolls down without it. Nothing tells of a page cut
    // at the right but its bar, so a sideways bar stays in sight while it is needed.
    QScrollBar* bar = area.verticalScrollBar();
    auto* style = new TransientScrollBarStyle(bar->style()->name());
    style->setParent(bar);
    bar->setStyle(style);
}

void TavoScrollView::setWidget(QWidget* document) {
    QScrollArea::setWidget(document);
    if (document) document->setAutoFillBackground(false);
}

void TavoScrollView::setFillsBackground(bool fills) {
    fillsBackground_ = fills;
    viewport()->update();
}

QColor TavoScrollView::fillColor() const {
    return fillsBackground_ ? P::withAlpha(P::canvas(), 0.54) : QColor(Qt::transparent);
}

bool TavoScrollView::hasTransientScrollBars() const {
    return verticalScrollBar()->style()->styleHint(QStyle::SH_ScrollBar_Transient, nullptr, verticalScrollBar()) != 0;
}

bool TavoScrollView::viewportEvent(QEvent* event) {
    if (event->type() == QEvent::Paint && fillsBackground_) {
        QPainter painter(viewport());
        painter.setRenderHint(QPainter::Antialiasing);
        QPainterPath shape;
        shape.addRoundedRect(QRectF(viewport()->rect()).adjusted(0.5, 0.5, -0.5, -0.5), 8, 8);
        painter.fillPath(shape, fillColor());
        painter.strokePath(shape, QPen(P::stroke(), 1));
    }
    return QScrollArea::viewportEvent(event);
}

} // namespace tavo

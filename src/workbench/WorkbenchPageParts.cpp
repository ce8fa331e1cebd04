/*
 * Small builders for the widgets that workbench pages are put together from. Labels, symbols and
 * holders are returned without a parent, so the caller must place them in a layout or give them an
 * owner. The backdrop is different: it becomes a child of the page at once, and an event filter on
 * the page keeps it fitted.
 */
#include "workbench/WorkbenchPageParts.h"

#include "ui/TavoDecorativeImageView.h"
#include "ui/TavoFont.h"
#include "ui/TavoSurfaces.h"
#include "ui/TavoSymbol.h"

#include <QLabel>

#include <QBoxLayout>
#include <QEvent>
#include <QPainter>

namespace tavo::WorkbenchPageParts {

namespace {

// Keeps the backdrop as large as its page; the page's layout does not manage it.
class BackdropSizer : public QObject {
public:
    // The page is the parent of this filter and of the backdrop, so neither outlives it and
    // backdrop_ needs no guard.
    BackdropSizer(QWidget* page, QWidget* backdrop) : QObject(page), backdrop_(backdrop) {
        page->installEventFilter(this);
    }

protected:
    // Showing is handled as well as resizing, and lower() is repeated because children added later
    // may have changed the stacking. Returning false lets the page process the event itself.
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (event->type() == QEvent::Resize || event->type() == QEvent::Show) {
            backdrop_->setGeometry(static_cast<QWidget*>(watched)->rect());
            backdrop_->lower();
        }
        return false;
    }

private:
    QWidget* backdrop_;
};

} // namespace

TavoLabel* label(const QString& text, qreal size, QFont::Weight weight, const QColor& color, TavoLabel::Mode mode) {
    auto* l = new TavoLabel(text, mode);
    l->setFont(TavoFont::system(size, weight));
    l->setTextColor(color);
    l->setTextInteractionFlags(Qt::NoTextInteraction);
    return l;
}

void addBackdrop(QWidget* page) {
    auto* backdrop = new TavoBackdropView(page);
    backdrop->setObjectName(QStringLiteral("tavo.workbench.page.backdrop"));
    backdrop->setGeometry(page->rect());
    backdrop->lower();
    new BackdropSizer(page, backdrop);
}

QWidget* symbolView(const QString& name, int side, const QColor& tint, const QString& description) {
    auto* view = new QLabel;
    view->setFixedSize(side, side);
    view->setAccessibleDescription(description);
    const qreal ratio = view->devicePixelRatioF();
    QImage image = TavoSymbol::image(name, QSizeF(side, side), tint, ratio);
    if (!image.isNull()) {
        // Tags the image with the ratio it was requested for, so the label measures it in logical
        // units.
        image.setDevicePixelRatio(ratio);
        view->setPixmap(QPixmap::fromImage(image));
    }
    return view;
}

// The holder takes ownership of the layout, which must not already belong to another widget; its
// margins are reset to zero.
QWidget* wrap(QBoxLayout* layout) {
    auto* holder = new QWidget;
    layout->setContentsMargins(0, 0, 0, 0);
    holder->setLayout(layout);
    return holder;
}

Dot::Dot(int side, const QColor& color) : color_(color) {
    setFixedSize(side, side);
    markDecorative(this);
}

void Dot::setColor(const QColor& color) {
    color_ = color;
    update();
}

void Dot::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(Qt::NoPen);
    painter.setBrush(color_);
    painter.drawEllipse(QRectF(rect()));
}

} // namespace tavo::WorkbenchPageParts

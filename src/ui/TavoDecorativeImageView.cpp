/*
 * Draws a centred pixmap in a widget that takes no keyboard focus and is hidden from assistive
 * technologies. markDecorative() sets a dynamic property on a widget; the accessibility factory
 * reads it when Qt asks for an interface and answers with one that has no role, no text and an
 * invisible state. The mark works on any QWidget, and the image view puts it on itself in its
 * constructor.
 */
#include "ui/TavoDecorativeImageView.h"

#include <QAccessible>
#include <QAccessibleWidget>
#include <QPainter>

namespace tavo {
namespace {

// Reports no role and hides itself from accessibility walks.
class DecorativeAccessible : public QAccessibleWidget {
public:
    explicit DecorativeAccessible(QWidget* widget) : QAccessibleWidget(widget, QAccessible::NoRole) {}
    QAccessible::State state() const override {
        QAccessible::State s = QAccessibleWidget::state();
        s.invisible = true;
        return s;
    }
    QString text(QAccessible::Text) const override { return {}; }
};

const char* const decorativeProperty = "tavoDecorative";

QAccessibleInterface* decorativeFactory(const QString&, QObject* object) {
    if (object && object->isWidgetType() && object->property(decorativeProperty).toBool())
        return new DecorativeAccessible(static_cast<QWidget*>(object));
    // Null leaves the object to Qt's other factories, so unmarked widgets keep their usual
    // accessibility.
    return nullptr;
}

void installFactoryOnce() {
    // The static initializer runs once, so marking many widgets registers the factory a single
    // time.
    static const bool installed = [] {
        QAccessible::installFactory(decorativeFactory);
        return true;
    }();
    (void)installed;
}

} // namespace

void markDecorative(QWidget* widget) {
    if (!widget) return;
    installFactoryOnce();
    widget->setProperty(decorativeProperty, true);
}

bool isDecorative(const QWidget* widget) { return widget && widget->property(decorativeProperty).toBool(); }

TavoDecorativeImageView::TavoDecorativeImageView(QWidget* parent) : QWidget(parent) {
    markDecorative(this);
    setAttribute(Qt::WA_TranslucentBackground);
    setFocusPolicy(Qt::NoFocus);
}

void TavoDecorativeImageView::setImage(const QPixmap& image) {
    image_ = image;
    update();
}

void TavoDecorativeImageView::setScaling(Scaling scaling) {
    scaling_ = scaling;
    update();
}

void TavoDecorativeImageView::paintEvent(QPaintEvent*) {
    if (image_.isNull()) return;
    QPainter painter(this);
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    QSizeF size = image_.deviceIndependentSize();
    switch (scaling_) {
    case Scaling::axesIndependently: size = QSizeF(this->size()); break;
    // A 100x50 image in a 40x40 widget becomes 40x20 and is drawn at (0, 10).
    case Scaling::proportionallyUpOrDown: size.scale(QSizeF(this->size()), Qt::KeepAspectRatio); break;
    case Scaling::none: break;
    }
    const QRectF target((width() - size.width()) / 2, (height() - size.height()) / 2, size.width(), size.height());
    // The source rectangle counts the pixmap's own pixels, the target logical ones; they differ
    // for a high-density pixmap.
    painter.drawPixmap(target, image_, QRectF(image_.rect()));
}

} // namespace tavo

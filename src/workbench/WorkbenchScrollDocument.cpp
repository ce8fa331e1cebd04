#include "workbench/WorkbenchScrollDocument.h"

#include <QEvent>
#include <QLayout>

#include <cmath>

namespace tavo {

WorkbenchScrollDocument::WorkbenchScrollDocument(QWidget* page, QSizeF preferredSize, QWidget* parent)
    : QWidget(parent), page_(page), preferredSize_(preferredSize) {
    resize(preferredSize.toSize());
    if (page) {
        page->setParent(this);
        page->setGeometry(QRect(QPoint(0, 0), preferredSize.toSize()));
        page->show();
    }
}

QRectF WorkbenchScrollDocument::pageRect(qreal viewportWidth, qreal minimumHeight) const {
    const qreal W = std::max(viewportWidth, 1.0);
    // Never narrower than the page's content can be: a narrower viewport scrolls sideways.
    const qreal narrowest = page_ ? qreal(std::max(page_->minimumSizeHint().width(), page_->minimumWidth())) : 0.0;
    const qreal w = std::max(std::min(preferredSize_.width() * 1.35, W), narrowest);
    const qreal x = std::max((W - w) / 2, 0.0);
    qreal h = std::max(minimumHeight, preferredSize_.height());
    if (page_) {
        // What the content needs at that width, when it can say.
        const int needed =
            page_->hasHeightForWidth() ? page_->heightForWidth(int(w)) : page_->minimumSizeHint().height();
        h = std::max(h, qreal(needed));
    }
    return {x, 0, w, h};
}

void WorkbenchScrollDocument::updateViewport(QSizeF size) {
    const qreal W = std::max(size.width(), 1.0);
    const QRectF page = pageRect(W, size.height());
    if (page_)
        page_->setGeometry(
            QRect(int(std::round(page.x())), 0, int(std::floor(page.width())), int(std::ceil(page.height()))));
    const qreal documentWidth = std::max(W, page.right());
    if (std::abs(width() - documentWidth) > 0.5 || std::abs(height() - page.height()) > 0.5)
        resize(int(std::round(documentWidth)), int(std::ceil(page.height())));
}

bool WorkbenchScrollDocument::event(QEvent* event) {
    // The page asks for a new layout when what it needs changes (a line of guidance appears, a
    // text wraps onto one more line): it is fitted to the viewport again, not left squeezed
    // until the window's next resize.
    if (event->type() == QEvent::LayoutRequest && page_ && parentWidget())
        updateViewport(QSizeF(parentWidget()->size()));
    return QWidget::event(event);
}

} // namespace tavo

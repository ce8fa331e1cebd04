#pragma once

#include <QPointer>
#include <QSizeF>
#include <QWidget>

namespace tavo {

// The document in which a page with a preferred size is scrolled: the page is centred, may grow
// to 1.35 times its preferred width, and is at least as tall as the viewport, its preferred
// height and what its content needs.
class WorkbenchScrollDocument : public QWidget {
    Q_OBJECT
public:
    WorkbenchScrollDocument(QWidget* page, QSizeF preferredSize, QWidget* parent = nullptr);

    QWidget* hostedView() const { return page_; }
    QSizeF preferredSize() const { return preferredSize_; }
    // Lays the page out for a viewport of `size` (the scroll view's content size) and sizes the
    // document to match.
    void updateViewport(QSizeF size);

protected:
    bool event(QEvent* event) override;

private:
    QRectF pageRect(qreal viewportWidth, qreal minimumHeight) const;

    QPointer<QWidget> page_;
    QSizeF preferredSize_;
};

} // namespace tavo

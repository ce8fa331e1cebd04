#pragma once

#include "ui/PaintParts.h"

#include <QWidget>

namespace tavo {

// The window background: the canvas colour with a 1-high rail along the top (strong stroke)
// and the bottom (stroke). Pages pin it to their edges and place their content on it.
class TavoBackdropView : public QWidget {
    Q_OBJECT
public:
    explicit TavoBackdropView(QWidget* parent = nullptr);
    // "tavo.backdrop.top-rail", "tavo.backdrop.bottom-rail".
    const PaintParts& paintParts() const;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    void layoutRails() const;
    mutable PaintParts parts_;
};

// A sidebar column: the sidebar colour with a hairline round all four edges.
class TavoSidebarView : public QWidget {
    Q_OBJECT
public:
    explicit TavoSidebarView(QWidget* parent = nullptr);

protected:
    void paintEvent(QPaintEvent* event) override;
};

// A raised panel inside a card: elevated fill, hairline border, 10 rounded corners.
class TavoInsetPanelView : public QWidget {
    Q_OBJECT
public:
    explicit TavoInsetPanelView(QWidget* parent = nullptr);

protected:
    void paintEvent(QPaintEvent* event) override;
};

// A plain container for top-down layouts (the document of vertical scroll areas); Qt already
// places y = 0 at the top, so it only names the role.
class TavoFlippedView : public QWidget {
    Q_OBJECT
public:
    explicit TavoFlippedView(QWidget* parent = nullptr) : QWidget(parent) {}
};

} // namespace tavo

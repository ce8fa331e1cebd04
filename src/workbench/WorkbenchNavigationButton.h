#pragma once

#include "ui/SidebarButton.h"
#include "workbench/GuidedWorkbenchRoute.h"

namespace tavo {

// One section of the workbench sidebar: symbol, title and subtitle in a 48-high item. The
// current section has a filled background and an accent bar at its left (never a border); a
// focus ring shows only when the item was reached with the keyboard. The whole item takes the
// click.
class WorkbenchNavigationButton : public SidebarButton {
    Q_OBJECT
    Q_PROPERTY(qreal borderWidth READ borderWidth)
public:
    explicit WorkbenchNavigationButton(GuidedWorkbenchSection section, QWidget* parent = nullptr);
    ~WorkbenchNavigationButton() override;

    GuidedWorkbenchSection section() const { return section_; }

    QColor fillColor() const { return isSelectedPage() ? fill_ : QColor(Qt::transparent); }
    qreal borderWidth() const { return 0; }
    QColor titleColor() const;
    QColor subtitleColor() const;
    QColor symbolColor() const;
    // "tavo.workbench-nav.keyboard-focus" and "tavo.workbench-navigation.selection-indicator".
    const PaintParts& paintParts() const;

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;
    void changeEvent(QEvent* event) override;
    void restyle(bool animateSelection) override;

private:
    GuidedWorkbenchSection section_;
    QColor fill_;
};

} // namespace tavo

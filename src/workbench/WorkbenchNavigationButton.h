#pragma once

#include "ui/PaintParts.h"
#include "workbench/GuidedWorkbenchRoute.h"

#include <QAbstractButton>

namespace tavo {

class TavoLayer;

// One section of the workbench sidebar: symbol, title and subtitle in a 48-high item. The
// current section has a filled background and an accent bar at its left (never a border); a
// focus ring shows only when the item was reached with the keyboard. The whole item takes the
// click.
class WorkbenchNavigationButton : public QAbstractButton {
    Q_OBJECT
    Q_PROPERTY(qreal borderWidth READ borderWidth)
public:
    explicit WorkbenchNavigationButton(GuidedWorkbenchSection section, QWidget* parent = nullptr);
    ~WorkbenchNavigationButton() override;

    GuidedWorkbenchSection section() const { return section_; }
    void setSelectedPage(bool selected);
    bool isSelectedPage() const { return selectedPage_; }

    QColor fillColor() const { return selectedPage_ ? fill_ : QColor(Qt::transparent); }
    qreal borderWidth() const { return 0; }
    QColor titleColor() const;
    QColor subtitleColor() const;
    QColor symbolColor() const;
    bool showsKeyboardFocus() const { return showsKeyboardFocus_; }
    const TavoLayer& selectionIndicator() const { return *indicator_; }
    // "tavo.workbench-nav.keyboard-focus" and "tavo.workbench-navigation.selection-indicator".
    const PaintParts& paintParts() const;

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;
    void focusInEvent(QFocusEvent* event) override;
    void focusOutEvent(QFocusEvent* event) override;
    void changeEvent(QEvent* event) override;

private:
    void restyle(bool animateSelection);

    GuidedWorkbenchSection section_;
    bool selectedPage_ = false;
    bool showsKeyboardFocus_ = false;
    QColor fill_;
    TavoLayer* indicator_;
    TavoLayer* pressLayer_;
    mutable PaintParts parts_;
};

} // namespace tavo

#pragma once

#include "ui/PaintParts.h"

#include <QAbstractButton>

namespace tavo {

class TavoLayer;

// What every sidebar row shares, whatever it draws: the whole row takes the click and follows
// presses, the current row's accent bar grows in when the user picks another row, and a focus
// ring is earned only by reaching the row with the keyboard.
class SidebarButton : public QAbstractButton {
    Q_OBJECT
public:
    ~SidebarButton() override;

    void setSelectedPage(bool selected);
    bool isSelectedPage() const { return selectedPage_; }
    bool showsKeyboardFocus() const { return showsKeyboardFocus_; }
    const TavoLayer& selectionIndicator() const { return *indicator_; }

protected:
    // A row `height` high in the system font at 13 points of `weight`.
    SidebarButton(QFont::Weight weight, int height, QSizePolicy::Policy horizontalPolicy, QWidget* parent);

    // Brings the row's look up to date; the selection bar animates when `animateSelection`.
    // Rows that work out colours override it and call this one last.
    virtual void restyle(bool animateSelection);
    // After keyboard focus came or went.
    virtual void keyboardFocusChanged() { update(); }

    void focusInEvent(QFocusEvent* event) override;
    void focusOutEvent(QFocusEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;

    TavoLayer* indicator_;
    TavoLayer* pressLayer_;
    mutable PaintParts parts_;

private:
    bool selectedPage_ = false;
    bool showsKeyboardFocus_ = false;
};

} // namespace tavo

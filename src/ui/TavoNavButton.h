#pragma once

#include "ui/SidebarButton.h"

#include <type_traits>

namespace tavo {

// One page of a sidebar list: a symbol and a title in a 40-high row. The whole row takes the
// click. The current page has a filled background, a faint khaki border and an accent bar
// at its leading edge that grows in when the user clicks another page.
class TavoNavButton : public SidebarButton {
    Q_OBJECT
public:
    TavoNavButton(const QString& title, const QString& symbol, QWidget* parent = nullptr);
    ~TavoNavButton() override;

    QString symbol() const { return symbol_; }

    QColor fillColor() const { return fill_; }
    QColor borderColor() const { return border_; }
    qreal borderWidth() const { return borderWidth_; }
    QColor contentColor() const { return content_; }
    qreal pressScale() const;
    // "tavo.navigation.selection-indicator".
    const PaintParts& paintParts() const;

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

    // A fact of the class itself, read by the self-tests: press, drag-out and release stay with
    // Qt's own click tracking.
    static constexpr bool handlesMouseItself();

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void restyle(bool animateSelection) override;
    void keyboardFocusChanged() override { restyle(false); }

private:
    QString symbol_;
    QColor fill_;
    QColor border_;
    qreal borderWidth_ = 0;
    QColor content_;
};

// A handler the class declares itself has its own class in its member-pointer type.
constexpr bool TavoNavButton::handlesMouseItself() {
    using Own = void (TavoNavButton::*)(QMouseEvent*);
    return std::is_same_v<decltype(&TavoNavButton::mousePressEvent), Own> ||
           std::is_same_v<decltype(&TavoNavButton::mouseReleaseEvent), Own> ||
           std::is_same_v<decltype(&TavoNavButton::mouseMoveEvent), Own>;
}

} // namespace tavo

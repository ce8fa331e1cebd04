#pragma once

#include "ui/PaintParts.h"

#include <QAbstractButton>

#include <type_traits>

namespace tavo {

class TavoLayer;

// One page of a sidebar list: a symbol and a title in a 40-high row. The whole row takes the
// click. The current page has a filled background, a faint khaki border and an accent bar
// at its leading edge that grows in when the user clicks another page.
class TavoNavButton : public QAbstractButton {
    Q_OBJECT
public:
    TavoNavButton(const QString& title, const QString& symbol, QWidget* parent = nullptr);
    ~TavoNavButton() override;

    void setSelectedPage(bool selected);
    bool isSelectedPage() const { return selectedPage_; }
    QString symbol() const { return symbol_; }

    QColor fillColor() const { return fill_; }
    QColor borderColor() const { return border_; }
    qreal borderWidth() const { return borderWidth_; }
    QColor contentColor() const { return content_; }
    bool showsKeyboardFocus() const { return showsKeyboardFocus_; }
    qreal pressScale() const;
    // "tavo.navigation.selection-indicator".
    const PaintParts& paintParts() const;
    const TavoLayer& selectionIndicator() const { return *indicator_; }

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

    // A fact of the class itself, read by the self-tests: press, drag-out and release stay with
    // Qt's own click tracking.
    static constexpr bool handlesMouseItself();

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void focusInEvent(QFocusEvent* event) override;
    void focusOutEvent(QFocusEvent* event) override;

private:
    void restyle(bool animateSelection);

    QString symbol_;
    bool selectedPage_ = false;
    bool showsKeyboardFocus_ = false;
    QColor fill_;
    QColor border_;
    qreal borderWidth_ = 0;
    QColor content_;
    TavoLayer* indicator_;
    TavoLayer* pressLayer_;
    mutable PaintParts parts_;
};

// A handler the class declares itself has its own class in its member-pointer type.
constexpr bool TavoNavButton::handlesMouseItself() {
    using Own = void (TavoNavButton::*)(QMouseEvent*);
    return std::is_same_v<decltype(&TavoNavButton::mousePressEvent), Own> ||
           std::is_same_v<decltype(&TavoNavButton::mouseReleaseEvent), Own> ||
           std::is_same_v<decltype(&TavoNavButton::mouseMoveEvent), Own>;
}

} // namespace tavo

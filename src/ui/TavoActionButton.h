#pragma once

#include "ui/PaintParts.h"

#include <QAbstractButton>
#include <QColor>
#include <QPointer>

#include <type_traits>

namespace tavo {

class TavoLayer;

// The one push button of every page: a rounded fill, border and title colour from its kind,
// a slight press-down under the mouse, and an accent focus ring only when reached by keyboard.
class TavoActionButton : public QAbstractButton {
    Q_OBJECT
    Q_PROPERTY(QColor fillColor READ fillColor)
    Q_PROPERTY(QColor borderColor READ borderColor)
    Q_PROPERTY(qreal borderWidth READ borderWidth)
    Q_PROPERTY(QColor titleColor READ titleColor)
public:
    enum class Kind { primary, secondary, hardware, quiet, danger };

    TavoActionButton(const QString& title, Kind kind, QWidget* parent = nullptr);
    ~TavoActionButton() override;

    Kind kind() const { return kind_; }
    // Sets the title and restyles (the kind's colours stay).
    void setTitle(const QString& title);
    QString title() const { return text(); }
    // Sets the font (in place of the kind's) and restyles.
    void setTitleFont(const QFont& font);

    QColor fillColor() const { return fill_; }
    QColor borderColor() const { return border_; }
    qreal borderWidth() const { return borderWidth_; }
    QColor titleColor() const { return titleColor_; }
    // The press-down scale (1 at rest, 0.985 while pressed by the mouse).
    qreal pressScale() const;
    // "tavo.button.keyboard-focus".
    const PaintParts& paintParts() const { return parts_; }
    bool showsKeyboardFocus() const { return showsKeyboardFocus_; }

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

    // Whether this class takes mouse presses itself (declares its own mousePressEvent). It does
    // not: press, drag-out and release stay with the toolkit's button tracking.
    static constexpr bool handlesMousePressItself();

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void changeEvent(QEvent* event) override;
    void focusInEvent(QFocusEvent* event) override;
    void focusOutEvent(QFocusEvent* event) override;

private:
    void restyle();
    void updateRing();
    void pressedChanged(bool pressed);

    Kind kind_;
    QColor fill_;
    QColor border_;
    qreal borderWidth_ = 0;
    QColor titleColor_;
    bool showsKeyboardFocus_ = false;
    // Disabling a focused control moves the focus on; a button that had keyboard focus takes
    // it back when enabled again, unless the user has moved on since.
    bool regainsKeyboardFocus_ = false;
    QPointer<QWidget> focusSuccessor_;
    PaintParts parts_;
    TavoLayer* pressLayer_;
};

constexpr bool TavoActionButton::handlesMousePressItself() {
    return std::is_same_v<decltype(&TavoActionButton::mousePressEvent), void (TavoActionButton::*)(QMouseEvent*)>;
}

} // namespace tavo

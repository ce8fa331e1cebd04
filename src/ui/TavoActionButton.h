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

    // Facts of the class itself, read by the self-tests: the button leaves press, drag and
    // release to Qt's own click tracking (so a click behaves as everywhere else on the desktop)
    // and only draws its pressed state.
    static constexpr bool handlesMouseItself();
    static constexpr bool drawsPressedState();

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void changeEvent(QEvent* event) override;
    void focusInEvent(QFocusEvent* event) override;
    void focusOutEvent(QFocusEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;

private:
    void restyle();
    void nameForScreenReaders(const QString& previous, const QString& title);
    void updateRing();

    Kind kind_;
    QColor fill_;
    QColor border_;
    qreal borderWidth_ = 0;
    QColor titleColor_;
    bool showsKeyboardFocus_ = false;
    // Disabling a focused control moves the focus on; a button that had keyboard focus takes
    // it back when enabled again, unless the user has moved on since.
    bool regainsKeyboardFocus_ = false;
    bool restoringKeyboardFocus_ = false;
    QPointer<QWidget> focusSuccessor_;
    PaintParts parts_;
    TavoLayer* pressLayer_;
};

// A handler the class declares itself has its own class in its member-pointer type.
constexpr bool TavoActionButton::handlesMouseItself() {
    using Own = void (TavoActionButton::*)(QMouseEvent*);
    return std::is_same_v<decltype(&TavoActionButton::mousePressEvent), Own> ||
           std::is_same_v<decltype(&TavoActionButton::mouseReleaseEvent), Own> ||
           std::is_same_v<decltype(&TavoActionButton::mouseMoveEvent), Own>;
}

constexpr bool TavoActionButton::drawsPressedState() {
    return std::is_same_v<decltype(&TavoActionButton::paintEvent), void (TavoActionButton::*)(QPaintEvent*)>;
}

} // namespace tavo

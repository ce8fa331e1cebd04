#pragma once

#include "ui/PaintParts.h"

#include <QCheckBox>
#include <QColor>

namespace tavo {

// The one check box of every window: a 16-point rounded box that reads clearly on the dark cards
// (a light outline when off, filled with the tint and a dark tick when on), the title beside it,
// and the kit's accent focus ring only when the box was reached with the keyboard. The title may
// wrap; the whole control takes the click.
class TavoCheckBox : public QCheckBox {
    Q_OBJECT
    Q_PROPERTY(QColor contentTintColor READ contentTint WRITE setContentTint)
public:
    static constexpr int indicatorSide = 16;
    static constexpr int indicatorGap = 8;

    explicit TavoCheckBox(const QString& title = {}, QWidget* parent = nullptr);

    // The fill of a checked box (`accentText` unless set).
    QColor contentTint() const { return tint_; }
    void setContentTint(const QColor& tint);
    // The title's colour (`primaryText` unless set).
    QColor textColor() const { return textColor_; }
    void setTextColor(const QColor& color);
    // A wrapping title takes as many lines as the width needs.
    void setWordWrap(bool wrap);
    bool wordWrap() const { return wordWrap_; }

    // The box's rectangle and colours as drawn, and "tavo.checkbox.keyboard-focus".
    QRectF indicatorRect() const;
    const PaintParts& paintParts() const;
    bool showsKeyboardFocus() const { return showsKeyboardFocus_; }

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;
    bool hasHeightForWidth() const override { return wordWrap_; }
    int heightForWidth(int width) const override;

protected:
    void paintEvent(QPaintEvent* event) override;
    bool hitButton(const QPoint& position) const override;
    void focusInEvent(QFocusEvent* event) override;
    void focusOutEvent(QFocusEvent* event) override;
    void changeEvent(QEvent* event) override;

private:
    // Room around the box for the focus ring.
    static constexpr int ringMargin = 2;
    int rowHeight() const;
    QRect textRect(int width) const;

    QColor tint_;
    QColor textColor_;
    bool wordWrap_ = false;
    bool showsKeyboardFocus_ = false;
    mutable PaintParts parts_;
};

} // namespace tavo

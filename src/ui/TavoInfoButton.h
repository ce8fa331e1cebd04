#pragma once

#include "ui/PaintParts.h"

#include <QAbstractButton>
#include <QPointer>

namespace tavo {

// The small "info.circle" button beside a setting: a click (or Space) opens a 320 × 116
// popover to its right that closes when the user clicks elsewhere.
class TavoInfoButton : public QAbstractButton {
    Q_OBJECT
public:
    TavoInfoButton(const QString& title, const QString& detail, QWidget* parent = nullptr);

    // The last popover shown (null before the first click or once it was closed and deleted).
    QWidget* infoPopover() const { return popover_; }
    // "tavo.info-button.keyboard-focus".
    const PaintParts& paintParts() const { return parts_; }

    QSize sizeHint() const override { return {22, 22}; }

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void changeEvent(QEvent* event) override;
    void focusInEvent(QFocusEvent* event) override;
    void focusOutEvent(QFocusEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;

private:
    void showInfo();
    void updateRing();

    QString infoTitle_;
    QString infoDetail_;
    QPointer<QWidget> popover_;
    bool showsKeyboardFocus_ = false;
    PaintParts parts_;
};

} // namespace tavo

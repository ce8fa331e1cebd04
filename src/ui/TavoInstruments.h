#pragma once

#include <QImage>
#include <QWidget>

namespace tavo {

// A square studio knob that lights up on the card of the active model ("tavo.model.dial").
class TavoHardwareDialView : public QWidget {
    Q_OBJECT
public:
    explicit TavoHardwareDialView(QWidget* parent = nullptr);
    void setActive(bool active);
    bool isActive() const { return active_; }
    // The 34-square face, centred in the view.
    QRectF faceRect() const;
    QColor knobColor() const;
    qreal glintOpacity() const { return active_ ? 0.26 : 0.14; }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    bool active_ = false;
};

// A VU-style scale from −30 to 0 drawn for a 100 × 34 place ("tavo.model.analog-meter").
// Positions below are in the drawing's own coordinates: y grows upward from the bottom edge.
class TavoAnalogMeterView : public QWidget {
    Q_OBJECT
public:
    explicit TavoAnalogMeterView(QWidget* parent = nullptr);

    static QStringList labels();
    // The x of each label's centre and the y of its baseline edge, upward coordinates.
    QPointF labelAnchor(int mark) const;
    // The tick of `mark`, upward coordinates.
    QLineF tick(int mark) const;
    // The arc's end points, upward coordinates.
    QPointF arcStart() const { return {17, 7.5}; }
    QPointF arcEnd() const { return {width() - 8.0, 7.5}; }

protected:
    void paintEvent(QPaintEvent* event) override;
};

// A round crop of the product artwork with a khaki ring (the sidebars and the About page).
// Without artwork it is an empty disc with its ring.
class TavoCircularPortraitView : public QWidget {
    Q_OBJECT
public:
    explicit TavoCircularPortraitView(QWidget* parent = nullptr);
    const QImage& portrait() const { return portrait_; }
    // The part of an image of `size` that fills the circle: the middle 68 % of the width and
    // the band from 4 % to 66 % of the height, measured from the top.
    static QRectF sourceRect(QSizeF size);

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QImage portrait_;
};

} // namespace tavo

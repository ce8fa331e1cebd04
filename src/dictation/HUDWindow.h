#pragma once

#include <QImage>
#include <QSize>
#include <QWidget>

namespace tavo {

// The overlay's top-level window: a dark rounded card with a soft shadow, or nothing at all
// behind the content (the voice halo floats alone). The window is larger than the card by
// shadowMargin on every side, so the shadow has room; it never takes focus, clicks or keys.
class HUDWindow : public QWidget {
    Q_OBJECT
public:
    static constexpr int shadowMargin = 20;

    HUDWindow();

    // Shows the card (true) or leaves the content on a clear background (false).
    void setCardVisible(bool visible);
    bool isCardVisible() const { return cardVisible_; }
    // Resizes the window to hold a card of `cardSize`.
    void setCardSize(QSize cardSize);
    QSize cardSize() const { return cardSize_; }
    // The card's rectangle in window coordinates.
    QRect cardRect() const;
    // Limits the window to the card's own shape, for desktops that cannot draw translucent windows.
    void setClipToCard(bool clip);

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    void updateClip();
    const QImage& shadow();

    QSize cardSize_;
    bool cardVisible_ = true;
    bool clipToCard_ = false;
    QImage shadow_;
};

} // namespace tavo

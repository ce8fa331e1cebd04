#pragma once

#include <QPixmap>
#include <QWidget>

namespace tavo {

// Hides a drawing that carries no information from assistive technologies: it reports no role
// and no text, and accessibility walks pass over it.
void markDecorative(QWidget* widget);
bool isDecorative(const QWidget* widget);

// An image that carries no information (logos, hero pictures): assistive technologies skip it.
class TavoDecorativeImageView : public QWidget {
    Q_OBJECT
public:
    enum class Scaling { proportionallyUpOrDown, axesIndependently, none };

    explicit TavoDecorativeImageView(QWidget* parent = nullptr);

    void setImage(const QPixmap& image);
    const QPixmap& image() const { return image_; }
    void setScaling(Scaling scaling);
    Scaling scaling() const { return scaling_; }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QPixmap image_;
    Scaling scaling_ = Scaling::proportionallyUpOrDown;
};

} // namespace tavo

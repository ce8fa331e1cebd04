#pragma once

#include <QCheckBox>

class QProgressBar;

namespace tavo::VoiceStudioWidgets {

// A thin bar from 0 to 1 in the palette's meter colours.
QProgressBar* makeBar();
void setFraction(QProgressBar& bar, double fraction);
double fraction(const QProgressBar& bar);

// A check box whose title wraps onto as many lines as the width needs; the whole box is
// clickable.
class WrappingCheckBox : public QCheckBox {
public:
    explicit WrappingCheckBox(const QString& title, QWidget* parent = nullptr);
    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;
    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int width) const override;
    QColor contentTint() const { return tint_; }
    void setContentTint(const QColor& tint);

protected:
    void paintEvent(QPaintEvent* event) override;
    bool hitButton(const QPoint& position) const override;

private:
    QRect textRect(int width) const;
    QColor tint_;
};

} // namespace tavo::VoiceStudioWidgets

#pragma once

#include <QColor>
#include <QString>
#include <QWidget>

namespace tavo {

// One line of text that drops its beginning when too long, so the newest words stay in view.
class HeadTruncatingLabel : public QWidget {
    Q_OBJECT
public:
    explicit HeadTruncatingLabel(QWidget* parent = nullptr);

    void setText(const QString& text);
    const QString& text() const { return text_; }
    void setTextColor(const QColor& color);
    // The text as drawn at the current width.
    QString displayedText() const;

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override { return sizeHint(); }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QString text_;
    QColor color_;
};

} // namespace tavo

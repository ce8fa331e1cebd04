#pragma once

#include <QLabel>

namespace tavo {

// The kit's text label: not selectable, colour from the palette, and either one line cut at the
// end with "…" or wrapping onto at most `maximumLines` lines (the last one cut with "…").
class TavoLabel : public QLabel {
    Q_OBJECT
public:
    enum class Mode { singleLine, wrapping };

    explicit TavoLabel(const QString& text = {}, Mode mode = Mode::wrapping, QWidget* parent = nullptr);

    void setTextColor(const QColor& color);
    QColor textColor() const;
    // 0 means no limit.
    void setMaximumLines(int lines);
    int maximumLines() const { return maximumLines_; }
    Mode mode() const { return mode_; }

    // The number of lines the text takes at `width` before the limit applies.
    int naturalLineCount(int width) const;
    // Whether the text is shown cut at the current size.
    bool isTruncated() const;

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;
    bool hasHeightForWidth() const override;
    int heightForWidth(int width) const override;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    struct Lines;
    Lines layoutLines(int width) const;

    Mode mode_;
    int maximumLines_ = 0;
};

} // namespace tavo

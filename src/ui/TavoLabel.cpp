/*
 * Measures, wraps, cuts and paints plain text in place of QLabel's own drawing. Height, truncation
 * and painting all go through layoutLines(), so what is measured matches what is drawn at the same
 * width. Nothing is cached: the lines are worked out again on each call from the current text,
 * font and line limit.
 */
#include "ui/TavoLabel.h"

#include <QPainter>
#include <QTextLayout>

#include <cmath>

namespace tavo {

// The texts are ready to draw, already cut to the limit; natural counts the lines before that
// limit.
struct TavoLabel::Lines {
    QStringList texts;
    bool truncated = false;
    int natural = 0;
};

TavoLabel::TavoLabel(const QString& text, Mode mode, QWidget* parent) : QLabel(text, parent), mode_(mode) {
    setTextInteractionFlags(Qt::NoTextInteraction);
    setTextFormat(Qt::PlainText);
    setWordWrap(mode == Mode::wrapping);
    if (mode == Mode::singleLine) setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
}

void TavoLabel::setTextColor(const QColor& color) {
    QPalette p = palette();
    // Setting a role without a colour group changes it for all groups, so a disabled label gets
    // this colour too.
    p.setColor(QPalette::WindowText, color);
    p.setColor(QPalette::Text, color);
    setPalette(p);
}

QColor TavoLabel::textColor() const { return palette().color(QPalette::WindowText); }

void TavoLabel::setMaximumLines(int lines) {
    maximumLines_ = std::max(0, lines);
    // The limit changes heightForWidth(), so the layout has to ask again as well as the label
    // repaint.
    updateGeometry();
    update();
}

TavoLabel::Lines TavoLabel::layoutLines(int width) const {
    Lines result;
    const QFontMetricsF metrics(font());
    const QString content = text();
    // A wrapping label without a usable width also takes this path and gets one uncut line. Line
    // breaks become spaces, so the text stays on one line.
    if (mode_ == Mode::singleLine || width <= 0) {
        const QString line = QString(content).replace(QLatin1Char('\n'), QLatin1Char(' '));
        const QString elided = width > 0 ? metrics.elidedText(line, Qt::ElideRight, width) : line;
        result.texts << elided;
        result.truncated = elided != line;
        result.natural = 1;
        return result;
    }
    QTextLayout layout(content, font());
    QTextOption option;
    // Breaks inside a word when it is wider than the line, so a long unbroken word still wraps.
    option.setWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
    layout.setTextOption(option);
    layout.beginLayout();
    std::vector<std::pair<int, int>> spans;
    for (QTextLine line = layout.createLine(); line.isValid(); line = layout.createLine()) {
        // The width must be set before the span is read, because that is what decides how much
        // text the line takes.
        line.setLineWidth(width);
        spans.emplace_back(line.textStart(), line.textLength());
    }
    layout.endLayout();
    result.natural = int(spans.size());
    const int limit = maximumLines_ > 0 ? std::min<int>(maximumLines_, int(spans.size())) : int(spans.size());
    for (int i = 0; i < limit; ++i) {
        // True just when text is left over. With 5 natural lines and a limit of 2, the second line
        // takes everything from its start to the end of the text, and that is then cut with "…".
        const bool last = i == limit - 1 && limit < int(spans.size());
        if (last) {
            const QString rest = content.mid(spans[i].first).simplified();
            result.texts << metrics.elidedText(rest, Qt::ElideRight, width);
            result.truncated = true;
        } else {
            result.texts << content.mid(spans[i].first, spans[i].second).trimmed();
        }
    }
    // Keeps at least one entry, so an empty label is still one line high.
    if (result.texts.isEmpty()) result.texts << QString();
    return result;
}

int TavoLabel::naturalLineCount(int width) const { return layoutLines(width).natural; }

bool TavoLabel::isTruncated() const { return layoutLines(contentsRect().width()).truncated; }

bool TavoLabel::hasHeightForWidth() const { return mode_ == Mode::wrapping; }

int TavoLabel::heightForWidth(int width) const {
    // A layout may offer more than the label can take (an aligned item is asked at the layout's
    // full width); the text wraps at the width the label will really have.
    width = std::min(width, maximumWidth());
    const QMargins m = contentsMargins();
    const Lines lines = layoutLines(width - m.left() - m.right());
    const QFontMetricsF metrics(font());
    // Rounds up so the last line is not clipped: 3 lines of 16.4 make 49.2, which becomes 50 plus
    // the margins.
    return int(std::ceil(lines.texts.size() * metrics.lineSpacing())) + m.top() + m.bottom();
}

QSize TavoLabel::sizeHint() const {
    const QFontMetricsF metrics(font());
    const QMargins m = contentsMargins();
    const int natural = int(std::ceil(metrics.horizontalAdvance(text()))) + m.left() + m.right();
    if (mode_ == Mode::singleLine) return {natural, int(std::ceil(metrics.height())) + m.top() + m.bottom()};
    // QWIDGETSIZE_MAX is Qt's value for no maximum. Text 500 wide with a maximum of 300 asks for
    // 300 and the height it wraps to there; text 120 wide asks for 120.
    const int width = std::min(natural, std::max(maximumWidth() < QWIDGETSIZE_MAX ? maximumWidth() : natural, 1));
    return {width, heightForWidth(width)};
}

QSize TavoLabel::minimumSizeHint() const {
    const QFontMetricsF metrics(font());
    // A width of 0 lets a layout squeeze the line, which is then cut with "…".
    if (mode_ == Mode::singleLine) return {0, int(std::ceil(metrics.height()))};
    return {int(std::ceil(metrics.horizontalAdvance(QStringLiteral("…")))) * 4, int(std::ceil(metrics.height()))};
}

void TavoLabel::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setPen(palette().color(isEnabled() ? QPalette::Active : QPalette::Disabled, QPalette::WindowText));
    painter.setFont(font());
    const QRect area = contentsRect();
    const Lines lines = layoutLines(area.width());
    const QFontMetricsF metrics(font());
    const qreal lineHeight = metrics.lineSpacing();
    const qreal total = lines.texts.size() * lineHeight;
    qreal y = area.top();
    if (alignment() & Qt::AlignVCenter) y = area.top() + (area.height() - total) / 2;
    // QRect::bottom() is top + height - 1, hence the + 1; right() below works the same way.
    if (alignment() & Qt::AlignBottom) y = area.bottom() + 1 - total;
    for (const QString& line : lines.texts) {
        const qreal advance = metrics.horizontalAdvance(line);
        qreal x = area.left();
        if (alignment() & Qt::AlignHCenter) x = area.left() + (area.width() - advance) / 2;
        if (alignment() & Qt::AlignRight) x = area.right() + 1 - advance;
        // drawText() places the baseline at the given point, so the ascent is added to the line's
        // top.
        painter.drawText(QPointF(x, y + metrics.ascent()), line);
        y += lineHeight;
    }
}

} // namespace tavo

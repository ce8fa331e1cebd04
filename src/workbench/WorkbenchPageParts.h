#pragma once

#include "ui/TavoLabel.h"

#include <QFont>
#include <QWidget>

class QBoxLayout;

namespace tavo::WorkbenchPageParts {

// A label in the system font at `size` points, never selectable.
TavoLabel* label(const QString& text, qreal size, QFont::Weight weight, const QColor& color,
                 TavoLabel::Mode mode = TavoLabel::Mode::wrapping);

// Lays the page's backdrop under everything and keeps it the page's size.
void addBackdrop(QWidget* page);

// A symbol of our icon set tinted `tint`, exactly `side` square; an unknown name shows nothing.
QWidget* symbolView(const QString& name, int side, const QColor& tint, const QString& description);

// A widget that holds `layout` (for fixed-size arrangements inside stacks).
QWidget* wrap(QBoxLayout* layout);

// A small round status marker, `side` square, whose colour tells the state; decorative only.
class Dot : public QWidget {
public:
    Dot(int side, const QColor& color);
    void setColor(const QColor& color);
    QColor color() const { return color_; }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QColor color_;
};

} // namespace tavo::WorkbenchPageParts

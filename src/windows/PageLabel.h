#pragma once

#include <QColor>
#include <QFont>
#include <QString>

namespace tavo {

class TavoLabel;

// A non-selectable wrapping label of the pages, in the interface face at `size` design points.
TavoLabel* makePageLabel(const QString& text, qreal size, QFont::Weight weight, const QColor& color);

} // namespace tavo

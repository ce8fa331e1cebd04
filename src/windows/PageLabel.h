#pragma once

#include <QColor>
#include <QFont>
#include <QString>

class QLineEdit;

namespace tavo {

class TavoLabel;

// A non-selectable wrapping label of the pages, in the interface face at `size` design points.
TavoLabel* makePageLabel(const QString& text, qreal size, QFont::Weight weight, const QColor& color);

// Gives a line edit that shares a row with a button the look the kit gives a field group's
// own field: the control fill, the 12.5 pt face and a height of at least 34.
void styleRowField(QLineEdit* field);

} // namespace tavo

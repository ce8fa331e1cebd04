/*
 * Gives page labels and line edits their shared fonts and palette colours; a label is returned
 * without a parent, so the caller has to place or delete it.
 */
#include "windows/PageLabel.h"

#include "ui/TavoFont.h"
#include "ui/TavoLabel.h"
#include "ui/TavoPalette.h"

#include <QLineEdit>

namespace tavo {

TavoLabel* makePageLabel(const QString& text, qreal size, QFont::Weight weight, const QColor& color) {
    auto* label = new TavoLabel(text, TavoLabel::Mode::wrapping);
    label->setFont(TavoFont::system(size, weight));
    label->setTextColor(color);
    return label;
}

void styleRowField(QLineEdit* field) {
    field->setFrame(true);
    // Edits a copy of the field's palette, so its other colour roles stay as they were.
    QPalette palette = field->palette();
    palette.setColor(QPalette::Base, TavoPalette::hardwareControl());
    palette.setColor(QPalette::Text, TavoPalette::primaryText());
    field->setPalette(palette);
    field->setAutoFillBackground(true);
    field->setFont(TavoFont::system(12.5));
    field->setMinimumHeight(34);
}

} // namespace tavo

#include "windows/PageLabel.h"

#include "ui/TavoFont.h"
#include "ui/TavoLabel.h"

namespace tavo {

TavoLabel* makePageLabel(const QString& text, qreal size, QFont::Weight weight, const QColor& color) {
    auto* label = new TavoLabel(text, TavoLabel::Mode::wrapping);
    label->setFont(TavoFont::system(size, weight));
    label->setTextColor(color);
    return label;
}

} // namespace tavo

#pragma once

#include "ui/TavoLabel.h"

#include <QColor>
#include <QFont>
#include <QString>

class QComboBox;
class QScrollArea;
class QPlainTextEdit;
class QWidget;

// Small builders the meeting and file pages share.
namespace tavo::PageWidgets {

// A kit label in the interface face at `size` design points.
TavoLabel* label(const QString& text, qreal size, QFont::Weight weight, const QColor& color,
                 TavoLabel::Mode mode = TavoLabel::Mode::wrapping);
// An editable plain-text view on a translucent canvas, accent caret, inner margin `inset`.
QPlainTextEdit* textView(const QFont& font, double canvasAlpha, int inset);
// A pop-up menu of `items` in the interface face, the first selected.
QComboBox* popup(const QStringList& items, const QString& accessibleName);
// `page` in a borderless vertical scroller that gives it the full width and at least its
// minimum height, so a short window scrolls instead of squeezing the page's rows together.
QScrollArea* scrolling(QWidget* page);
// The top-level window a page lives in: titled, dark, with the content filling it.
void prepareWindow(QWidget& window, const QString& title, QSize size, QSize minimum);

} // namespace tavo::PageWidgets

/*
 * Apart from prepareWindow(), which configures a window the caller already has, these builders
 * allocate a widget with no parent and return it styled, so the caller owns it until a layout or
 * parent takes it over. No state is kept between calls.
 */
#include "meetings/pages/PageWidgets.h"

#include "ui/TavoFont.h"
#include "ui/TavoPalette.h"
#include "ui/TavoScrollView.h"

#include <QComboBox>
#include <QPlainTextEdit>

namespace tavo::PageWidgets {

TavoLabel* label(const QString& text, qreal size, QFont::Weight weight, const QColor& color, TavoLabel::Mode mode) {
    auto* result = new TavoLabel(text, mode);
    result->setFont(TavoFont::system(size, weight));
    result->setTextColor(color);
    return result;
}

QPlainTextEdit* textView(const QFont& font, double canvasAlpha, int inset) {
    namespace P = TavoPalette;
    auto* view = new QPlainTextEdit;
    view->setFont(font);
    view->setFrameShape(QFrame::NoFrame);
    // Edited as a copy and set back whole, so the roles not named here keep the widget's own
    // colours.
    QPalette palette = view->palette();
    palette.setColor(QPalette::Base, P::withAlpha(P::canvas(), canvasAlpha));
    palette.setColor(QPalette::Text, P::primaryText());
    palette.setColor(QPalette::Highlight, P::withAlpha(P::accent(), 0.45));
    palette.setColor(QPalette::HighlightedText, P::primaryText());
    view->setPalette(palette);
    // The margin belongs to the document, so giving the view another document would lose it.
    view->document()->setDocumentMargin(inset);
    TavoScrollView::makeScrollBarsTransient(*view);
    return view;
}

QComboBox* popup(const QStringList& items, const QString& accessibleName) {
    auto* menu = new QComboBox;
    menu->addItems(items);
    // An empty list gets -1, Qt's index for no selection.
    menu->setCurrentIndex(items.isEmpty() ? -1 : 0);
    menu->setFont(TavoFont::system(12.5, QFont::Medium));
    menu->setMinimumHeight(32);
    menu->setAccessibleName(accessibleName);
    return menu;
}

QScrollArea* scrolling(QWidget* page) {
    auto* scroller = new TavoScrollView;
    scroller->setFillsBackground(false);
    scroller->setFrameShape(QFrame::NoFrame);
    scroller->setWidgetResizable(true);
    scroller->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    // The scroll area takes ownership here: deleting it deletes `page` too.
    scroller->setWidget(page);
    return scroller;
}

void prepareWindow(QWidget& window, const QString& title, QSize size, QSize minimum) {
    window.setWindowTitle(title);
    window.setMinimumSize(minimum);
    // Qt holds the size to the minimum set above: 300 wide with a minimum of 400 opens at 400.
    window.resize(size);
    window.setAutoFillBackground(true);
    QPalette palette = window.palette();
    palette.setColor(QPalette::Window, TavoPalette::canvas());
    window.setPalette(palette);
}

} // namespace tavo::PageWidgets

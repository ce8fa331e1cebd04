#pragma once

#include "ui/TavoCardView.h"

#include <QStyledItemDelegate>
#include <QWidget>

class QTableView;

namespace tavo {

class TavoLabel;
class TavoDecorativeImageView;

// A centred symbol, title and detail (at most three lines, at most 320 wide) shown where a
// list or a result has nothing to show yet.
class TavoEmptyStateView : public QWidget {
    Q_OBJECT
public:
    TavoEmptyStateView(const QString& symbol, const QString& title, const QString& detail, QWidget* parent = nullptr);

    TavoLabel* titleLabel() const { return title_; }
    TavoLabel* detailLabel() const { return detail_; }
    TavoDecorativeImageView* symbolView() const { return symbol_; }

private:
    TavoDecorativeImageView* symbol_;
    TavoLabel* title_;
    TavoLabel* detail_;
};

// A card holding a table (a Qt table scrolls itself, borderless, with overlay scroll bars),
// replaced by an empty state while there is nothing to show. Over a table named "x" the surface is "x.surface" and the
// empty state "x.empty".
class TavoDataSurfaceView : public TavoCardView {
    Q_OBJECT
public:
    TavoDataSurfaceView(QTableView* table, const QString& emptySymbol, const QString& emptyTitle,
                        const QString& emptyDetail, QWidget* parent = nullptr);

    // Shows the empty state (true) or the table (false); the owner assigns it on every reload.
    void setEmpty(bool empty);
    bool isEmpty() const { return empty_; }

    QTableView* table() const { return table_; }
    TavoEmptyStateView* emptyState() const { return emptyState_; }

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    QTableView* table_;
    TavoEmptyStateView* emptyState_;
    bool empty_ = true;
};

// How every row of a kit table is drawn: the selection is a soft accent-tinted rounded
// rectangle 2 inside the row with a fine accent border, cell text keeps its own colour on a
// selected row, and a value too long for its cell is cut with "…" and shown whole as a tool tip.
// install() puts it on a table with the kit's table settings.
class TavoTableRowView : public QStyledItemDelegate {
    Q_OBJECT
public:
    explicit TavoTableRowView(QObject* parent = nullptr);

    static void install(QTableView* table);
    // The selection drawing of one row whose bounds are `row`.
    static void drawSelection(QPainter& painter, const QRectF& row);

    void paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const override;
    QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const override;
    bool helpEvent(QHelpEvent* event, QAbstractItemView* view, const QStyleOptionViewItem& option,
                   const QModelIndex& index) override;
};

// A table cell with one label: cut with "…" when too long, the whole text as its tool tip.
class TavoTableCellView : public QWidget {
    Q_OBJECT
public:
    TavoTableCellView(const QString& text, const QFont& font, const QColor& color, QWidget* parent = nullptr);
    TavoLabel* valueLabel() const { return valueLabel_; }

private:
    TavoLabel* valueLabel_;
};

// A card explaining one numbered step of a guided task, with an optional control under its texts.
class TavoGuidedStepView : public TavoCardView {
    Q_OBJECT
public:
    TavoGuidedStepView(int number, const QString& title, const QString& detail, QWidget* trailing = nullptr,
                       QWidget* parent = nullptr);

    QWidget* badge() const { return badge_; }
    TavoLabel* numberLabel() const { return number_; }
    TavoLabel* titleLabel() const { return title_; }
    TavoLabel* detailLabel() const { return detail_; }

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    QWidget* badge_;
    TavoLabel* number_;
    TavoLabel* title_;
    TavoLabel* detail_;
};

} // namespace tavo

#pragma once

#include <QAbstractTableModel>
#include <QFont>
#include <QString>
#include <QUuid>

#include <functional>
#include <vector>

class QTableView;

namespace tavo {

// A table over a store's records that keeps no copy of them: the row count and every cell are
// read from the store when the view asks. The view's selection is remembered by record id
// across reloads, so a record arriving or leaving elsewhere in the list never moves the
// selection onto a neighbour.
class StoreTableModel : public QAbstractTableModel {
    Q_OBJECT
public:
    struct Column {
        QString identifier;
        QString title;
    };
    struct Cell {
        QString text;
        QFont font;
    };
    struct Source {
        std::function<int()> rowCount;
        std::function<QUuid(int row)> idAt;
        // Asked only for rows below the row count.
        std::function<Cell(int row, const QString& columnIdentifier)> cell;
    };

    StoreTableModel(std::vector<Column> columns, Source source, QObject* parent = nullptr);

    int rowCount(const QModelIndex& parent = {}) const override;
    int columnCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role) const override;

    const std::vector<Column>& columns() const { return columns_; }
    // The row of the record with `id`; -1 when the store no longer holds it.
    int rowOf(const QUuid& id) const;
    QUuid idAt(int row) const;

    // Shows this model in `table` and follows which record is selected there.
    void attach(QTableView& table);
    // The id of the record selected in `table` (a table showing a StoreTableModel); null when
    // none is. Remembered when the selection changes, because by the time a page hears of a
    // change the rows may already have moved under the selection.
    static QUuid selectedId(const QTableView& table);
    QUuid selectedId() const { return selected_; }
    // Rereads the store; the table keeps the record it had selected, wherever it now stands, or
    // none when that record is gone.
    void reload();

private:
    void selectionChanged();

    std::vector<Column> columns_;
    Source source_;
    QTableView* table_ = nullptr;
    QUuid selected_;
};

} // namespace tavo

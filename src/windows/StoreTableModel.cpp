/*
 * Presents a store's records as a flat table by calling the Source functions whenever the view
 * asks, and keeps one piece of state, the id of the selected record. attach() ties the model to a
 * table, whose selection changes then update that id. reload() resets the view and uses the id to
 * find the record's new row and select it again.
 */
#include "windows/StoreTableModel.h"

#include "ui/TavoPalette.h"

#include <QBrush>
#include <QItemSelectionModel>
#include <QTableView>

#include <utility>

namespace tavo {

StoreTableModel::StoreTableModel(std::vector<Column> columns, Source source, QObject* parent)
    : QAbstractTableModel(parent), columns_(std::move(columns)), source_(std::move(source)) {}

int StoreTableModel::rowCount(const QModelIndex& parent) const {
    // A valid parent means a cell, and cells have no children in a flat table. A negative count
    // from the source is shown as an empty table.
    return parent.isValid() ? 0 : std::max(0, source_.rowCount());
}

int StoreTableModel::columnCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : static_cast<int>(columns_.size());
}

QVariant StoreTableModel::data(const QModelIndex& index, int role) const {
    // The store may have changed since the view last asked; never read past its end.
    if (!index.isValid() || index.row() < 0 || index.row() >= source_.rowCount() || index.column() < 0 ||
        index.column() >= columnCount())
        return {};
    switch (role) {
    case Qt::DisplayRole:
    case Qt::ToolTipRole: return source_.cell(index.row(), columns_[index.column()].identifier).text;
    case Qt::FontRole: return source_.cell(index.row(), columns_[index.column()].identifier).font;
    case Qt::ForegroundRole: return QBrush(TavoPalette::primaryText());
    default: return {};
    }
}

QVariant StoreTableModel::headerData(int section, Qt::Orientation orientation, int role) const {
    if (orientation == Qt::Horizontal && role == Qt::DisplayRole && section >= 0 && section < columnCount())
        return columns_[section].title;
    return QAbstractTableModel::headerData(section, orientation, role);
}

int StoreTableModel::rowOf(const QUuid& id) const {
    // A null id means "nothing selected", so it must not match a record.
    if (id.isNull()) return -1;
    const int count = source_.rowCount();
    for (int row = 0; row < count; ++row)
        if (source_.idAt(row) == id) return row;
    return -1;
}

QUuid StoreTableModel::idAt(int row) const {
    if (row < 0 || row >= source_.rowCount()) return {};
    return source_.idAt(row);
}

void StoreTableModel::attach(QTableView& table) {
    table_ = &table;
    // setModel() gives the table a new selection model, so the connection has to be made after it.
    table.setModel(this);
    connect(table.selectionModel(), &QItemSelectionModel::selectionChanged, this, &StoreTableModel::selectionChanged);
}

void StoreTableModel::selectionChanged() {
    const QModelIndexList rows = table_->selectionModel()->selectedRows();
    selected_ = rows.isEmpty() ? QUuid() : idAt(rows.first().row());
}

QUuid StoreTableModel::selectedId(const QTableView& table) {
    const auto* model = qobject_cast<const StoreTableModel*>(table.model());
    return model ? model->selectedId() : QUuid();
}

void StoreTableModel::reload() {
    // Copied first, because the reset and the lines after it lose the old selection.
    const QUuid kept = selected_;
    beginResetModel();
    endResetModel();
    // A selection model clears itself on a model reset without emitting selectionChanged, so the
    // remembered id is cleared by hand. If the record is found again, select() emits the signal
    // and selectionChanged() stores its id anew.
    selected_ = {};
    const int row = rowOf(kept);
    if (row >= 0 && table_) {
        table_->selectionModel()->select(index(row, 0),
                                         QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
        // NoUpdate moves only the current cell, where keyboard navigation starts, and leaves the
        // selected row as it is.
        table_->selectionModel()->setCurrentIndex(index(row, 0), QItemSelectionModel::NoUpdate);
    }
}

} // namespace tavo

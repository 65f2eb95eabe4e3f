/*
 * Holds one table's cells in a GridCells and serves them to Qt views, with data rows 1..999 shown
 * as model rows 0..998. Every write path (setData, setCell or clearAll) ends in dataChanged. The
 * constructor ties dataChanged and modelReset to one counter and to the cellsChanged signal, so no
 * writer bumps the count itself.
 */
#include "core/tables/gridmodel.h"

GridModel::GridModel(int columns, QObject* parent) : QAbstractTableModel(parent), cells_(columns) {
    const auto changed = [this] {
        ++changes_;
        emit cellsChanged();
    };
    connect(this, &QAbstractItemModel::dataChanged, this, changed);
    connect(this, &QAbstractItemModel::modelReset, this, changed);
}

int GridModel::rowCount(const QModelIndex& parent) const {
    // Always all 999 rows, whether filled or not; the labels on the left come from headerData as
    // section + 1.
    return parent.isValid() ? 0 : GridCells::kDataRows;
}
int GridModel::columnCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : cells_.columns;
}

QVariant GridModel::data(const QModelIndex& index, int role) const {
    if (!index.isValid() || (role != Qt::DisplayRole && role != Qt::EditRole)) return {};
    return cells_.at(index.column(), index.row() + 1);
}

QVariant GridModel::headerData(int section, Qt::Orientation orientation, int role) const {
    if (role != Qt::DisplayRole) return {};
    if (orientation == Qt::Horizontal) return headers_.value(section);
    return QString::number(section + 1);
}

Qt::ItemFlags GridModel::flags(const QModelIndex& index) const {
    if (!index.isValid()) return Qt::NoItemFlags;
    return Qt::ItemIsSelectable | Qt::ItemIsEnabled | Qt::ItemIsEditable;
}

bool GridModel::setData(const QModelIndex& index, const QVariant& value, int role) {
    if (!index.isValid() || role != Qt::EditRole) return false;
    const int col = index.column();
    const int row = index.row() + 1;
    const QString text = value.toString();
    if (cells_.at(col, row) != text) {
        cells_.ref(col, row) = text;
        emit dataChanged(index, index, {Qt::DisplayRole, Qt::EditRole});
    }
    // Emitted even when the text is unchanged, while cellsChanged fires only on a real change.
    emit cellEdited(col, row, text);
    return true;
}

QString GridModel::cell(int col, qint64 row) const {
    return cells_.at(col, row);
}

void GridModel::setCell(int col, qint64 row, const QString& text) {
    // ref has no bounds check, so an out-of-range cell is dropped here rather than written.
    if (!cells_.valid(col, row)) return;
    if (cells_.at(col, row) == text) return;
    cells_.ref(col, row) = text;
    const QModelIndex i = index(int(row - 1), col);
    emit dataChanged(i, i, {Qt::DisplayRole, Qt::EditRole});
}

void GridModel::setHeaders(const QStringList& headers) {
    headers_ = headers;
    emit headerDataChanged(Qt::Horizontal, 0, cells_.columns - 1);
}

void GridModel::clearAll() {
    // One dataChanged over the whole grid, which raises changeCount by exactly one even when every
    // cell was already empty.
    for (QString& s : cells_.cells) s.clear();
    emit dataChanged(index(0, 0), index(GridCells::kDataRows - 1, cells_.columns - 1),
                     {Qt::DisplayRole, Qt::EditRole});
}

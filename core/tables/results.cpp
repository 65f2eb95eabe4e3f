/*
 * Keeps the results list's rows, each paired with an optional container fill, and orders them with
 * compareResultRows. Until the first sortByColumn, rows are appended in arrival order; after it,
 * every added row is placed with upper_bound. sortAll reorders rows and fills through one index
 * permutation and moves the persistent indexes along, so the selection survives. data shows a
 * row's text and hands every other role to fillData.
 */
#include "core/tables/results.h"

#include <algorithm>
#include <cmath>

int compareTextAZ(const QString& a, const QString& b) {
    const int n = int(std::min(a.size(), b.size()));
    for (int i = 0; i < n; ++i) {
        int ca = a[i].unicode(), cb = b[i].unicode();
        // Only ASCII a-z fold, by subtracting 32: "box" and "BOX" tie, while a non-ASCII letter
        // compares by its code unit.
        if (ca >= 'a' && ca <= 'z') ca -= 32;
        if (cb >= 'a' && cb <= 'z') cb -= 32;
        if (ca != cb) return ca - cb;
    }
    // On a shared prefix the shorter text goes first: "Box" sorts before "Box2".
    return int(a.size() - b.size());
}

int compareResultRows(const ResultRow& a, const ResultRow& b, const ResultsSort& sort,
                      const plat::FormatSettings& fs) {
    const int column = sort.column;
    int result = 0;
    if (column == 0 || column == 1) {
        result = compareTextAZ(a[size_t(column)], b[size_t(column)]);
    } else if (column >= 2 && column < kResultColumns) {
        double A = 0, B = 0;
        plat::tryStrToFloat(a[size_t(column)], A, fs);
        plat::tryStrToFloat(b[size_t(column)], B, fs);
        // Values within 1e-16 of the smaller magnitude, or within 1e-16 near zero, count as equal;
        // a tie leaves equal rows in arrival order.
        const double tolerance = std::max(std::min(std::fabs(A), std::fabs(B)) * 1E-16, 1E-16);
        if (std::fabs(A - B) <= tolerance)
            result = 0;
        else
            result = A < B ? -1 : 1;
    }
    // A column outside 0..4 makes every pair tie, and a tie stays 0 when descending.
    return sort.descending ? -result : result;
}

ResultsModel::ResultsModel(QObject* parent) : QAbstractTableModel(parent) {}

int ResultsModel::rowCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : int(rows_.size());
}
int ResultsModel::columnCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : kResultColumns;
}

QVariant ResultsModel::data(const QModelIndex& index, int role) const {
    if (!index.isValid()) return {};
    const ResultRow& row = rows_[index.row()];
    if (role == Qt::DisplayRole) return row[size_t(index.column())];
    // Roles other than display need a fill; row[0], the container name, heads the tooltip.
    const std::optional<ContainerFill>& fill = fills_[index.row()];
    if (!fill) return {};
    return fillData(row[0], *fill, index.column(), role, fs_);
}

QVariant ResultsModel::headerData(int section, Qt::Orientation orientation, int role) const {
    if (role != Qt::DisplayRole || orientation != Qt::Horizontal) return {};
    return headers_.value(section);
}

void ResultsModel::setHeaders(const QStringList& headers) {
    headers_ = headers;
    emit headerDataChanged(Qt::Horizontal, 0, kResultColumns - 1);
}

void ResultsModel::clear() {
    beginResetModel();
    rows_.clear();
    fills_.clear();
    endResetModel();
}

void ResultsModel::addRow(const ResultRow& row, const std::optional<ContainerFill>& fill) {
    int at = int(rows_.size());
    if (sorted_) {
        // Sorted into place as the row arrives; equal keys keep arrival order.
        const auto it =
            std::upper_bound(rows_.begin(), rows_.end(), row, [this](const ResultRow& a, const ResultRow& b) {
                return compareResultRows(a, b, sort_, fs_) < 0;
            });
        at = int(it - rows_.begin());
    }
    beginInsertRows(QModelIndex(), at, at);
    rows_.insert(at, row);
    fills_.insert(at, fill);
    endInsertRows();
}

void ResultsModel::addRows(const QVector<ResultRow>& rows, const QVector<ContainerFill>& fills) {
    if (rows.isEmpty()) return;
    // A fills vector of any length other than that of rows, empty included, leaves every row of
    // the batch without a fill.
    const bool withFills = fills.size() == rows.size();
    if (!sorted_) {
        // Unsorted: one insertion notice covers the whole batch at the end.
        beginInsertRows(QModelIndex(), int(rows_.size()), int(rows_.size() + rows.size() - 1));
        rows_ += rows;
        for (qsizetype i = 0; i < rows.size(); ++i)
            fills_.append(withFills ? std::optional<ContainerFill>(fills[i]) : std::nullopt);
        endInsertRows();
        return;
    }
    // Sorted: each row goes through addRow, so it lands in its own place among the rows already
    // there.
    for (qsizetype i = 0; i < rows.size(); ++i)
        addRow(rows[i], withFills ? std::optional<ContainerFill>(fills[i]) : std::nullopt);
}

void ResultsModel::sortByColumn(int column) {
    sorted_ = false;
    if (column == sort_.column) {
        sort_.descending = !sort_.descending;
    } else {
        sort_.column = column;
        sort_.descending = false;
    }
    // Once set, sorted_ stays true; resetSortState changes only the column and the direction.
    sorted_ = true;
    sortAll();
}

void ResultsModel::resetSortState() {
    sort_ = ResultsSort{};
}

void ResultsModel::sortAll() {
    emit layoutAboutToBeChanged({}, QAbstractItemModel::VerticalSortHint);
    // Sorted through an order of indices, so each row's fill moves with it.
    QVector<qsizetype> order(rows_.size());
    for (qsizetype i = 0; i < order.size(); ++i) order[i] = i;
    std::stable_sort(order.begin(), order.end(), [this](qsizetype a, qsizetype b) {
        return compareResultRows(rows_[a], rows_[b], sort_, fs_) < 0;
    });
    QVector<ResultRow> rows;
    QVector<std::optional<ContainerFill>> fills;
    rows.reserve(order.size());
    fills.reserve(order.size());
    for (qsizetype i : order) {
        rows.append(rows_[i]);
        fills.append(fills_[i]);
    }
    rows_ = std::move(rows);
    fills_ = std::move(fills);
    // The selection and the current row follow their rows to the new places.
    QVector<qsizetype> newPlace(order.size());
    // Inverts the permutation: order[new] holds the old index, so newPlace[old] = new. For old
    // rows [B, A] sorted ascending, order is [1, 0], and A moves from 1 to 0.
    for (qsizetype i = 0; i < order.size(); ++i) newPlace[order[i]] = i;
    const QModelIndexList before = persistentIndexList();
    QModelIndexList after;
    after.reserve(before.size());
    for (const QModelIndex& idx : before)
        after.append(idx.row() < newPlace.size() ? index(int(newPlace[idx.row()]), idx.column())
                                                 : QModelIndex());
    changePersistentIndexList(before, after);
    emit layoutChanged({}, QAbstractItemModel::VerticalSortHint);
}

/*
 * Keeps planning result rows in a four-column Qt table model and orders them by the column the
 * user clicked. The sort column and direction are file-level globals that ListView1Compare reads,
 * so every ResultsModel shares them. Until the first column click, rows are appended in arrival
 * order. After it, sorted_ stays set, addRow puts each new row at its sorted position with a
 * binary search, and a click re-sorts every row stably. Columns 0 and 1 compare as text with only
 * ASCII letters case-folded, and columns 2 and 3 compare as numbers parsed with the model's format
 * settings fs_.
 */
#include "planning/results.h"

#include <algorithm>
#include <cmath>

// Shared by every model and by ListView1Compare; resetSortState puts them back to column 0,
// ascending.
int SortColumn = 0;
bool SortDescending = false;

// Folds only ASCII a-z to upper case, so other characters compare by UTF-16 code unit: "abc"
// against "ABD" compares 'C' (67) with 'D' (68) and gives -1, and "_x" sorts after "ax" because
// '_' (95) is above 'A' (65). When one string is a prefix of the other, the shorter one sorts
// first.
int compareTextAZ(const QString& a, const QString& b) {
    const int n = int(std::min(a.size(), b.size()));
    for (int i = 0; i < n; ++i) {
        int ca = a[i].unicode(), cb = b[i].unicode();
        if (ca >= 'a' && ca <= 'z') ca -= 32;
        if (cb >= 'a' && cb <= 'z') cb -= 32;
        if (ca != cb) return ca - cb;
    }
    return int(a.size() - b.size());
}

// Any column other than 0 to 3 makes every pair equal, which leaves the order unchanged.
int ListView1Compare(const ResultRow& a, const ResultRow& b, const plat::FormatSettings& fs) {
    int result = 0;
    if (SortColumn == 0 || SortColumn == 1) {
        result = compareTextAZ(a[size_t(SortColumn)], b[size_t(SortColumn)]);
    } else if (SortColumn == 2 || SortColumn == 3) {
        double A = 0, B = 0;
        plat::tryStrToFloat(a[size_t(SortColumn)], A, fs);
        plat::tryStrToFloat(b[size_t(SortColumn)], B, fs);
        // The tolerance is 1e-16 times the smaller magnitude, with a floor of 1e-16, so nearly
        // every distinct pair is ordered: with A = 1 and B = 1 + 2.2e-16 the difference is above
        // 1e-16, so A sorts before B.
        const double tolerance = std::max(std::min(std::fabs(A), std::fabs(B)) * 1E-16, 1E-16);
        if (std::fabs(A - B) <= tolerance)
            result = 0;
        else
            result = A < B ? -1 : 1;
    }
    // Negating an equal result leaves it 0, so ties stay ties in both directions.
    return SortDescending ? -result : result;
}

ResultsModel::ResultsModel(QObject* parent) : QAbstractTableModel(parent) {}

int ResultsModel::rowCount(const QModelIndex& parent) const {
    // The table is flat, so a valid parent has no children.
    return parent.isValid() ? 0 : int(rows_.size());
}
int ResultsModel::columnCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : 4;
}

QVariant ResultsModel::data(const QModelIndex& index, int role) const {
    if (!index.isValid() || role != Qt::DisplayRole) return {};
    return rows_[index.row()][size_t(index.column())];
}

QVariant ResultsModel::headerData(int section, Qt::Orientation orientation, int role) const {
    if (role != Qt::DisplayRole || orientation != Qt::Horizontal) return {};
    // QStringList::value gives an empty string for a section outside the list.
    return headers_.value(section);
}

void ResultsModel::setHeaders(const QStringList& headers) {
    headers_ = headers;
    // Only the four columns of this model are announced.
    emit headerDataChanged(Qt::Horizontal, 0, 3);
}

void ResultsModel::clear() {
    beginResetModel();
    rows_.clear();
    endResetModel();
}

void ResultsModel::addRow(const ResultRow& row) {
    int at = int(rows_.size());
    // sorted_ is only ever set by a column click, so rows arrive unsorted until then.
    if (sorted_) {
        // Sorted into place as the row arrives; equal keys keep arrival order.
        const auto it = std::upper_bound(
            rows_.begin(), rows_.end(), row,
            [this](const ResultRow& a, const ResultRow& b) { return ListView1Compare(a, b, fs_) < 0; });
        at = int(it - rows_.begin());
    }
    beginInsertRows(QModelIndex(), at, at);
    rows_.insert(at, row);
    endInsertRows();
}

void ResultsModel::addRows(const QVector<ResultRow>& rows) {
    if (rows.isEmpty()) return;
    if (!sorted_) {
        // Signals one contiguous block appended after the current last row.
        beginInsertRows(QModelIndex(), int(rows_.size()), int(rows_.size() + rows.size() - 1));
        rows_ += rows;
        endInsertRows();
        return;
    }
    // Each row is inserted separately so it lands at its sorted place, with its own insert signal.
    for (const ResultRow& r : rows) addRow(r);
}

void ResultsModel::ListView1ColumnClick(int column) {
    sorted_ = false;
    if (column == SortColumn) {
        // Clicking the same column flips the direction, and switching to another column always
        // starts ascending.
        SortDescending = !SortDescending;
    } else {
        SortColumn = column;
        SortDescending = false;
    }
    sorted_ = true;
    sortAll();
}

// Changes only the globals: neither the rows nor sorted_ change, so the current order stays until
// the next sort.
void ResultsModel::resetSortState() {
    SortColumn = 0;
    SortDescending = false;
}

void ResultsModel::sortAll() {
    emit layoutAboutToBeChanged();
    // The stable sort keeps rows that compare equal in their present order.
    std::stable_sort(rows_.begin(), rows_.end(), [this](const ResultRow& a, const ResultRow& b) {
        return ListView1Compare(a, b, fs_) < 0;
    });
    emit layoutChanged();
}

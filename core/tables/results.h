#pragma once
#include <QAbstractTableModel>
#include <QStringList>
#include <QVector>
#include <array>
#include <optional>

#include "core/platform/numconv.h"
#include "core/tables/fillbar.h"

// One row of the results list: caption (container name) and four sub-items:
// the load's name and volume, the container's loaded volume, the load's
// weight (empty where no load and no container of the plan has a weight).
using ResultRow = std::array<QString, 5>;
// The results list's columns.
enum { kResultColumns = 5, kResultWeightColumn = 4 };

// How the results list is sorted: by which column, which way.
struct ResultsSort {
    int column = 0;           // SortColumn
    bool descending = false;  // SortDescending
};

// The comparison of two rows under a sort: negative when a goes first.
// Columns 0 and 1 compare as text folding only a-z; columns 2, 3 and 4 as
// numbers within a relative tolerance.
int compareResultRows(const ResultRow& a, const ResultRow& b, const ResultsSort& sort,
                      const plat::FormatSettings& fs);  // ListView1Compare
// Text comparison over UTF-16 code units with a-z taken as A-Z.
int compareTextAZ(const QString& a, const QString& b);

// The results list. It starts in the no-sorting mode (rows in the order
// added); the first header click switches it to the text-sort mode for the
// rest of the run, in which every added row is sorted into place.
class ResultsModel : public QAbstractTableModel {
    Q_OBJECT
public:
    explicit ResultsModel(QObject* parent = nullptr);

    int rowCount(const QModelIndex& parent = QModelIndex()) const override;
    int columnCount(const QModelIndex& parent = QModelIndex()) const override;
    QVariant data(const QModelIndex& index, int role) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role) const override;

    void setHeaders(const QStringList& headers);
    void setFormatSettings(const plat::FormatSettings& fs) { fs_ = fs; }

    void clear();
    // A row with the fill of its container (see planning/fillbar.h); a row
    // added without one shows no bar and no tooltip.
    void addRow(const ResultRow& row, const std::optional<ContainerFill>& fill = std::nullopt);
    // fills is empty or holds one entry per row.
    void addRows(const QVector<ResultRow>& rows, const QVector<ContainerFill>& fills = {});
    // A click on a column's header: that column ascending, or the other way
    // when it is the column sorted by already.
    void sortByColumn(int column);  // ListView1ColumnClick
    // Back to column 0 ascending, as a calculation does before it refills the list.
    void resetSortState();

    bool textSortMode() const { return sorted_; }
    const QVector<ResultRow>& rows() const { return rows_; }

private:
    void sortAll();
    QVector<ResultRow> rows_;
    QVector<std::optional<ContainerFill>> fills_;  // parallel to rows_, kept in step by every change
    QStringList headers_;
    plat::FormatSettings fs_;
    ResultsSort sort_;
    bool sorted_ = false;
};

#pragma once
#include <QList>
#include <QString>
#include <QStringList>
#include <QVector>

#include "core/tables/gridcells.h"
#include "core/tables/results.h"

// The table and results files as lines of fields, with no window involved:
// the window's Open, Save and Save Results and the command-line planner use
// the same rules.
namespace exchange {

// A table file read into rows, as Open reads it: one row per line from row
// 1, at most the table's 999 rows.
struct TableRead {
    QList<QStringList> rows;
    // The file line (from 1) each row began on.
    QList<qsizetype> lines;
    // The file line of an empty line among the rows: reading stopped there
    // (rows holds what came before). 0 when there was none.
    qsizetype emptyLine = 0;
    // Lines after the 999th row, which the table has no room for (empty
    // lines at the very end not counted), and the file line of the first.
    qsizetype notLoaded = 0;
    qsizetype firstNotLoadedLine = 0;
};
TableRead readTableText(const QString& text, QChar separator);

// The lines of a saved table: every row whose column-1 cell (width, volume
// limit) is not empty, its first columns cells. The last column, the weight
// (limit), is written only when some row of the table has one: a table
// without weights is saved exactly as before there were any.
QStringList tableFileLines(const GridCells& cells, int columns, QChar separator);

// The captions of the results list's columns, translated.
QStringList resultsHeader();

// The lines of a saved results list: the header joined by the separator as
// it is (no quoting), then one line per row. The weight column only where
// some row has a weight: a plan without weights is saved as before.
QStringList resultsFileLines(const QStringList& header, const QVector<ResultRow>& rows, QChar separator);

}  // namespace exchange

/*
 * Turns table-file text into rows of fields, and turns the table's cells and the results list into
 * lines of separated values. readTableText pulls lines from CsvReader until the table is full or
 * an empty line is met, then only counts what remains through skip. tableFileLines and
 * resultsFileLines each drop the weight column when nothing holds a weight, and pass every row to
 * csvLine. No state is shared between the functions.
 */
#include "core/exchange/tablefile.h"

#include <algorithm>

#include "core/exchange/csv.h"
#include "core/i18n/catalogue.h"
#include "core/tables/tables.h"

namespace exchange {

TableRead readTableText(const QString& text, QChar separator) {
    TableRead out;
    CsvReader reader(text, separator);
    QStringList fields;
    // The row limit is tested before next, so the first line past it is left unread here and
    // reaches skip below.
    while (out.rows.size() < GridCells::kDataRows && reader.next(fields)) {
        if (fields.isEmpty()) {
            // An empty line ends the read at once, so notLoaded and firstNotLoadedLine stay 0 and
            // nothing after it is kept or counted.
            out.emptyLine = reader.lineNumber();
            return out;
        }
        out.rows.append(fields);
        out.lines.append(reader.lineNumber());
    }
    // The table has no room for more; they are counted, not kept. Empty
    // lines after the last line with text are no lines anyone lost.
    qsizetype counted = 0;
    bool empty = false;
    while (reader.skip(empty)) {
        ++counted;
        if (counted == 1) out.firstNotLoadedLine = reader.lineNumber();
        // Only a line with text moves notLoaded up. If the three lines past the limit are text,
        // empty and empty, counted ends at 3 but notLoaded stays 1.
        if (!empty) out.notLoaded = counted;
    }
    // When every skipped line was empty, the line number taken from the first one is dropped as
    // well.
    if (out.notLoaded == 0) out.firstNotLoadedLine = 0;
    return out;
}

QStringList tableFileLines(const GridCells& cells, int columns, QChar separator) {
    QStringList lines;
    QStringList fields;
    // The weight column is the table's last one.
    const bool loads = columns == tables::kLoadColumns;
    // Only the load and container tables, told apart by their column count, carry a weight column;
    // hasWeights decides whether it is written.
    if ((loads || columns == tables::kContainerColumns) && !tables::hasWeights(cells, loads)) --columns;
    for (int row = 1; row <= GridCells::kDataRows; ++row) {
        // The column-1 cell (width, volume limit) decides whether a row is saved.
        if (cells.at(1, row).isEmpty()) continue;
        fields.clear();
        for (int col = 0; col < columns; ++col) fields.append(cells.at(col, row));
        lines.append(csvLine(fields, separator));
    }
    return lines;
}

QStringList resultsHeader() {
    return {Translate(QStringLiteral("Name of Container")), Translate(QStringLiteral("Name of Load")),
            Translate(QStringLiteral("Volume of Load")), Translate(QStringLiteral("Volume of Container")),
            Translate(QStringLiteral("Weight"))};
}

QStringList resultsFileLines(const QStringList& header, const QVector<ResultRow>& rows, QChar separator) {
    const bool weighed = std::any_of(rows.begin(), rows.end(),
                                     [](const ResultRow& r) { return !r[kResultWeightColumn].isEmpty(); });
    // The header is joined as it is, without csvLine; mid(0, kResultWeightColumn) keeps the
    // captions before the weight.
    QStringList lines{(weighed ? header : header.mid(0, kResultWeightColumn)).join(separator)};
    for (const ResultRow& r : rows) {
        QStringList fields{r[0], r[1], r[2], r[3]};
        if (weighed) fields.append(r[kResultWeightColumn]);
        lines.append(csvLine(fields, separator));
    }
    return lines;
}

}  // namespace exchange

#include "gui/exchange/commands.h"

#include <QClipboard>
#include <QDir>
#include <QGuiApplication>
#include <QItemSelectionModel>
#include <QTableView>
#include <cerrno>
#include <new>

#include "core/exchange/csv.h"
#include "core/exchange/tablefile.h"
#include "core/i18n/catalogue.h"
#include "core/platform/numconv.h"
#include "core/platform/rtlerror.h"
#include "core/platform/savefile.h"
#include "core/platform/textfile.h"
#include "core/startup.h"
#include "core/tables/gridcells.h"
#include "core/tables/gridmodel.h"
#include "core/tables/tables.h"
#include "gui/platform/userio.h"

namespace exchange {

namespace {

// The shared open or save dialog; remembers the chosen file. Empty when cancelled.
QString askFile(TableHost& host, bool save) {
    plat::FileDialogRequest request;
    FileDialogs& dialogs = host.fileDialogs();
    request.filter = save ? dialogs.saveFilter : dialogs.openFilter;
    request.defaultExtension = QStringLiteral("csv");
    QString& last = save ? dialogs.saveFile : dialogs.openFile;
    request.initialFile = last;
    request.confirmOverwrite = save;
    const QString file = save ? plat::userIO().saveFileName(host.dialogParent(), request)
                              : plat::userIO().openFileName(host.dialogParent(), request);
    if (!file.isEmpty()) last = file;
    return file;
}

// Writes the lines; a failure is reported, and an existing file keeps its content.
void saveLines(TableHost& host, const QString& path, const QStringList& lines) {
    QString reason;
    if (plat::writeFileAtomically(path, csvFileBytes(lines), reason)) return;
    showErrorBox(host.dialogParent(),
                 plat::formatS(Translate(QStringLiteral("The file %s could not be saved.")),
                               QDir::toNativeSeparators(path)) +
                     QStringLiteral("\n\n") + reason);
}

void refreshTotal(TableHost& host, bool loads) {
    if (loads)
        host.showTotalLoadVolume();
    else
        host.showTotalContainerVolume();
}

// The top-left cell of the table's selection, or its current cell when
// nothing is selected, as (column, data row); false when there is none.
bool selectedCell(const QTableView& grid, int& col, int& row) {
    QModelIndex topLeft;
    if (const QItemSelectionModel* selection = grid.selectionModel()) {
        for (const QItemSelectionRange& range : selection->selection()) {
            if (!topLeft.isValid() || range.top() < topLeft.row() ||
                (range.top() == topLeft.row() && range.left() < topLeft.column()))
                topLeft = range.topLeft();
        }
    }
    if (!topLeft.isValid()) topLeft = grid.currentIndex();
    if (!topLeft.isValid()) return false;
    col = topLeft.column();
    row = topLeft.row() + 1;
    return true;
}

}  // namespace

void saveTableCommand(TableHost& host, GridModel& model, int columns) {
    const QString path = askFile(host, true);
    if (path.isEmpty()) return;
    saveLines(host, path, tableFileLines(model.cells(), columns, host.listSeparator()));
}

void openTableCommand(TableHost& host, GridModel& model, int columns, bool loads) {
    const QString path = askFile(host, false);
    if (path.isEmpty()) return;
    openTableFile(host, model, columns, loads, path);
}

void openTableFile(TableHost& host, GridModel& model, int columns, bool loads, const QString& path) {
    QWidget* const parent = host.dialogParent();
    const QChar separator = host.listSeparator();
    // Read before the table is cleared: a file that cannot be read (a
    // folder, FIFO or device among them) leaves the table as it was.
    // Only the lines the table can take are kept; the rest is counted.
    CsvHead head;
    try {
        head = readCsvHead(path, separator, GridCells::kDataRows);
    } catch (const plat::RtlError& e) {
        showErrorBox(parent, errorBoxText(e.message()));
        return;
    } catch (const std::bad_alloc&) {
        showErrorBox(
            parent,
            errorBoxText(QStringLiteral("Cannot read file \"%1\". %2").arg(path, qt_error_string(ENOMEM))));
        return;
    }
    host.clearTable(loads);

    const TableRead read = readTableText(head.text, separator);
    for (qsizetype row = 1; row <= read.rows.size(); ++row) {
        const QStringList& fields = read.rows[row - 1];
        // Columns without a field stay empty: Clear has emptied them.
        for (int col = 0; col < columns && col < fields.size(); ++col) model.setCell(col, row, fields[col]);
    }
    if (read.emptyLine > 0) {
        showErrorBox(
            parent,
            plat::formatS(Translate(QStringLiteral("Line %s of the file is empty. Reading stopped there.")),
                          QString::number(read.emptyLine)));
        return;
    }
    refreshTotal(host, loads);

    // The table has no room for more; they were counted, not kept. Empty
    // lines after the last line with text are no lines anyone lost.
    const qsizetype notLoaded = head.linesBeyond;
    if (notLoaded > 0)
        plat::userIO().messageBox(
            parent,
            plat::formatS(Translate(QStringLiteral(
                              "The file has more lines than the table has rows. Lines not loaded: %s")),
                          QString::number(notLoaded)),
            Translate(QStringLiteral("WARNING")), plat::MsgIcon::Warning, plat::MbOk);
}

void saveResultsCommand(TableHost& host, const QVector<ResultRow>& rows) {
    const QString path = askFile(host, true);
    if (path.isEmpty()) return;
    // The header is written as translated, without quoting.
    saveLines(host, path, resultsFileLines(resultsHeader(), rows, host.listSeparator()));
}

void copyCellCommand(QTableView& grid, GridModel& model) {
    int col = 0, row = 0;
    if (!selectedCell(grid, col, row)) return;
    QGuiApplication::clipboard()->setText(model.cell(col, row));
}

void pasteCellCommand(TableHost& host, QTableView& grid, GridModel& model, bool loads) {
    const QString text = QGuiApplication::clipboard()->text();
    if (text.isEmpty()) return;
    int col = 0, row = 0;
    if (!selectedCell(grid, col, row)) return;
    model.setCell(col, row, text);
    // Keep the table consistent: a new dimension gives a new volume; a pasted
    // volume stays as pasted. Any paste may change the total.
    if (loads && (col == tables::kWidth || col == tables::kLength || col == tables::kHeight))
        host.updateLoadVolume(row);
    refreshTotal(host, loads);
}

}  // namespace exchange

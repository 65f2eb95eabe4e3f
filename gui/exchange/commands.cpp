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
#include "core/planning/grid.h"
#include "core/planning/gridcells.h"
#include "core/planning/tables.h"
#include "core/platform/numconv.h"
#include "core/platform/rtlerror.h"
#include "core/platform/savefile.h"
#include "core/platform/textfile.h"
#include "core/startup.h"
#include "gui/mainwindow/appform.h"
#include "gui/platform/userio.h"

namespace exchange {

namespace {

// The shared open or save dialog; remembers the chosen file. Empty when cancelled.
QString askFile(TAppForm& form, bool save) {
    plat::FileDialogRequest request;
    request.filter = save ? form.SaveDialogFilter : form.OpenDialogFilter;
    request.defaultExtension = QStringLiteral("csv");
    QString& last = save ? form.SaveDialogFile : form.OpenDialogFile;
    request.initialFile = last;
    request.confirmOverwrite = save;
    const QString file =
        save ? plat::userIO().saveFileName(&form, request) : plat::userIO().openFileName(&form, request);
    if (!file.isEmpty()) last = file;
    return file;
}

// Writes the lines; a failure is reported, and an existing file keeps its content.
void saveLines(TAppForm& form, const QString& path, const QStringList& lines) {
    QString reason;
    if (plat::writeFileAtomically(path, csvFileBytes(lines), reason)) return;
    showErrorBox(&form, plat::formatS(Translate(QStringLiteral("The file %s could not be saved.")),
                                      QDir::toNativeSeparators(path)) +
                            QStringLiteral("\n\n") + reason);
}

void refreshTotal(TAppForm& form, bool loads) {
    if (loads)
        form.TotalBlockVolumeDegisti();
    else
        form.TotalContainerVolumeDegisti();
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

void saveTableCommand(TAppForm& form, GridModel& model, int columns) {
    const QString path = askFile(form, true);
    if (path.isEmpty()) return;
    saveLines(form, path, tableFileLines(model.cells(), columns, ListSeparator));
}

void openTableCommand(TAppForm& form, GridModel& model, int columns, bool loads) {
    const QString path = askFile(form, false);
    if (path.isEmpty()) return;
    openTableFile(form, model, columns, loads, path);
}

void openTableFile(TAppForm& form, GridModel& model, int columns, bool loads, const QString& path) {
    // Read before the table is cleared: a file that cannot be read (a
    // folder, FIFO or device among them) leaves the table as it was.
    // Only the lines the table can take are kept; the rest is counted.
    CsvHead head;
    try {
        head = readCsvHead(path, ListSeparator, GridCells::kDataRows);
    } catch (const plat::RtlError& e) {
        showErrorBox(&form, errorBoxText(e.message()));
        return;
    } catch (const std::bad_alloc&) {
        showErrorBox(
            &form,
            errorBoxText(QStringLiteral("Cannot read file \"%1\". %2").arg(path, qt_error_string(ENOMEM))));
        return;
    }
    if (loads)
        form.Button2Click();
    else
        form.Button4Click();

    const TableRead read = readTableText(head.text, ListSeparator);
    for (qsizetype row = 1; row <= read.rows.size(); ++row) {
        const QStringList& fields = read.rows[row - 1];
        // Columns without a field stay empty: Clear has emptied them.
        for (int col = 0; col < columns && col < fields.size(); ++col) model.setCell(col, row, fields[col]);
    }
    if (read.emptyLine > 0) {
        showErrorBox(
            &form,
            plat::formatS(Translate(QStringLiteral("Line %s of the file is empty. Reading stopped there.")),
                          QString::number(read.emptyLine)));
        return;
    }
    refreshTotal(form, loads);

    // The table has no room for more; they were counted, not kept. Empty
    // lines after the last line with text are no lines anyone lost.
    const qsizetype notLoaded = head.linesBeyond;
    if (notLoaded > 0)
        plat::userIO().messageBox(
            &form,
            plat::formatS(Translate(QStringLiteral(
                              "The file has more lines than the table has rows. Lines not loaded: %s")),
                          QString::number(notLoaded)),
            Translate(QStringLiteral("WARNING")), plat::MsgIcon::Warning, plat::MbOk);
}

void saveResultsCommand(TAppForm& form) {
    const QString path = askFile(form, true);
    if (path.isEmpty()) return;
    // The header is written as translated, without quoting.
    saveLines(form, path, resultsFileLines(resultsHeader(), form.Results->rows(), ListSeparator));
}

void copyCellCommand(QTableView& grid, GridModel& model) {
    int col = 0, row = 0;
    if (!selectedCell(grid, col, row)) return;
    QGuiApplication::clipboard()->setText(model.cell(col, row));
}

void pasteCellCommand(TAppForm& form, QTableView& grid, GridModel& model, bool loads) {
    const QString text = QGuiApplication::clipboard()->text();
    if (text.isEmpty()) return;
    int col = 0, row = 0;
    if (!selectedCell(grid, col, row)) return;
    model.setCell(col, row, text);
    // Keep the table consistent: a new dimension gives a new volume; a pasted
    // volume stays as pasted. Any paste may change the total.
    if (loads && (col == tables::kWidth || col == tables::kLength || col == tables::kHeight))
        form.HacimHesapla(row);
    refreshTotal(form, loads);
}

}  // namespace exchange

#pragma once
#include <QChar>
#include <QString>
#include <QVector>

#include "core/engine/listing.h"

class GridModel;
class QTableView;
class QWidget;

// The file and clipboard commands of the tables and the results list.
namespace exchange {

// The open and save dialogs' filters ("CSV File (*.csv)|*.csv|…", set with
// the captions) and the file last chosen in each.
struct FileDialogs {
    QString openFilter;
    QString saveFilter;
    QString openFile;
    QString saveFile;
};

// What the commands need of the window that holds the tables: the owner of
// their dialogs and boxes, the dialogs' state, the list separator of the
// files, and the table operations that keep volumes and totals up to date.
class TableHost {
public:
    virtual ~TableHost() = default;
    virtual QWidget* dialogParent() = 0;
    virtual FileDialogs& fileDialogs() = 0;
    virtual QChar listSeparator() const = 0;
    // Empties the load table (loads) or the container table, as its Clear does.
    virtual void clearTable(bool loads) = 0;
    // The Volume cell of a load row from its dimensions.
    virtual void updateLoadVolume(qint64 row) = 0;
    // A table's total has changed: the status bar shows the new one.
    virtual void showTotalLoadVolume() = 0;
    virtual void showTotalContainerVolume() = 0;
};

// Save / open one table as a CSV file (loads: 5 columns, containers: 3).
// A save that fails is reported and leaves an existing file as it was.
void saveTableCommand(TableHost& host, GridModel& model, int columns);
// Clears the table, then fills it from the file's lines from row 1.
void openTableCommand(TableHost& host, GridModel& model, int columns, bool loads);
// The same for a file already chosen (dropped on the table): no dialog.
void openTableFile(TableHost& host, GridModel& model, int columns, bool loads, const QString& path);
// Save the results list's rows, in their displayed order.
void saveResultsCommand(TableHost& host, const QVector<ResultRow>& rows);
// Copy / paste the top-left cell of a table's selection. A paste brings the
// row's volume (after a new dimension) and the table's total up to date.
void copyCellCommand(QTableView& grid, GridModel& model);
void pasteCellCommand(TableHost& host, QTableView& grid, GridModel& model, bool loads);

}  // namespace exchange

#pragma once
#include <QString>

class TAppForm;
class GridModel;
class QTableView;

// The file and clipboard commands of the main window.
namespace exchange {

// Save / open one table as a CSV file (loads: 5 columns, containers: 3).
// A save that fails is reported and leaves an existing file as it was.
void saveTableCommand(TAppForm& form, GridModel& model, int columns);
// Clears the table, then fills it from the file's lines from row 1.
void openTableCommand(TAppForm& form, GridModel& model, int columns, bool loads);
// The same for a file already chosen (dropped on the table): no dialog.
void openTableFile(TAppForm& form, GridModel& model, int columns, bool loads, const QString& path);
// Save the results list in its displayed order.
void saveResultsCommand(TAppForm& form);
// Copy / paste the top-left cell of a table's selection. A paste brings the
// row's volume (after a new dimension) and the table's total up to date.
void copyCellCommand(QTableView& grid, GridModel& model);
void pasteCellCommand(TAppForm& form, QTableView& grid, GridModel& model, bool loads);

}  // namespace exchange

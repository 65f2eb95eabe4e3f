#pragma once
class TAppForm;
class GridModel;
class QTableView;

// The file and clipboard commands of the main window.
namespace exchange {

// Save / open one table as a CSV file (loads: 5 columns, containers: 3).
void saveTableCommand(TAppForm& form, GridModel& model, int columns);
void openTableCommand(TAppForm& form, GridModel& model, int columns, bool loads);
// Save the results list in its displayed order.
void saveResultsCommand(TAppForm& form);
// Copy / paste the top-left cell of a table's selection.
void copyCellCommand(QTableView& grid, GridModel& model);
void pasteCellCommand(TAppForm& form, QTableView& grid, GridModel& model, bool loads);

}  // namespace exchange

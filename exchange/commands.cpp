/*
 * Holds the definitions of the file and clipboard commands that the main window calls.
 */
#include "exchange/commands.h"

namespace exchange {

void saveTableCommand(TAppForm&, GridModel&, int) {}
void openTableCommand(TAppForm&, GridModel&, int, bool) {}
void saveResultsCommand(TAppForm&) {}
void copyCellCommand(QTableView&, GridModel&) {}
void pasteCellCommand(TAppForm&, QTableView&, GridModel&, bool) {}

}  // namespace exchange

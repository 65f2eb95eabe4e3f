#pragma once
#include <QString>
#include <QStringList>

#include "core/platform/numconv.h"
#include "core/tables/gridcells.h"

namespace planning {

// The checks before a search, in their order: loads present, containers
// present, every weight, weight limit and volume limit a number the search
// can use, enough container volume, enough load limit, enough weight limit.
// Returns the English message of the first that fails (a format whose "%s"
// are filled from args, in order), or an empty text when all pass.
QString refusalFor(const GridCells& loads, const GridCells& containers, const plat::FormatSettings& fs,
                   QStringList* args = nullptr);

// Whether the loads' total exceeds the containers' total by more than the
// rounding of the program's sums: a total only that little over is for the
// search to settle (it may still fit, depending on which loads go together).
bool totalExceeds(double loadTotal, double containerTotal, double loadMagnitude, double containerMagnitude);

// The container row (1..number of containers) whose limits the search cannot
// read, with the runtime's message: a volume limit that is not a number, a
// load limit that is not an integer or is negative. Row 0 when all are fine.
struct LimitError {
    qint64 row = 0;
    QString message;
};
LimitError firstUnreadableLimit(const GridCells& containers, const plat::FormatSettings& fs);

// The load row (1..number of loads) whose volume is not a finite number of 0
// or more in the user's format, with a message that quotes it; row 0 when
// all are. The window counts such a volume as 0; a script's planner refuses
// it rather than plan with a volume nobody wrote.
LimitError firstUnusableVolume(const GridCells& loads, const plat::FormatSettings& fs);

// The first cell the search must not read as it stands, table by table: a
// load's weight or a container's weight limit that is not empty and not a
// number of 0 or more, a container's volume limit below 0. Weights are never
// counted as 0 in silence, as volumes are in the window.
struct NumberFault {
    bool inLoads = false;  // the load table, else the container table
    qint64 row = 0;        // 0: none
    QString message;       // for a script: what is wrong, quoting the cell
    QString format;        // for the window: English, "%s" for the name and the row
    QString name;
};
NumberFault firstUnusableNumber(const GridCells& loads, const GridCells& containers,
                                const plat::FormatSettings& fs);

}  // namespace planning

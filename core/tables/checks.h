#pragma once
#include <QString>

#include "core/platform/numconv.h"
#include "core/tables/gridcells.h"

namespace planning {

// The four checks before a search, in their order: loads present, containers
// present, enough container volume, enough load limit. Returns the English
// message of the first that fails, or an empty text when all pass.
QString refusalFor(const GridCells& loads, const GridCells& containers, const plat::FormatSettings& fs);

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

}  // namespace planning

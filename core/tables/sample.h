#pragma once
#include "core/platform/numconv.h"

class GridModel;

namespace planning {

// The built-in example: 18 loads in rows 1-18 (name, three dimensions and
// the volume computed from them) and 7 containers in rows 1-7 (name, volume
// limit 10.5, load limit 4), numbers written in fs. Rows below stay as they
// were.
void writeSampleValues(GridModel& loads, GridModel& containers, const plat::FormatSettings& fs);

}  // namespace planning

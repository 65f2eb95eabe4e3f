#pragma once
#include <QString>
#include <QVector>
#include <array>
#include <cstdint>

#include "core/engine/attempt.h"
#include "core/platform/numconv.h"
#include "core/tables/fillbar.h"
#include "core/tables/gridcells.h"
#include "core/tables/results.h"

namespace planning {

// An assignment as the results list shows it: per container in table order,
// its placed loads in slot order; one fill per row.
struct Listing {
    QVector<ResultRow> rows;
    QVector<ContainerFill> fills;
};

// Lists containers 1..count of result, named and measured from the container
// table as it reads now. A result with fewer containers (a stop before the
// first attempt) lists only those it has.
Listing listAssignment(const QVector<LoadedContainer>& result, std::int32_t count,
                       const GridCells& containers, const plat::FormatSettings& fs);

}  // namespace planning

#pragma once
#include <QString>
#include <QVector>
#include <array>
#include <cstdint>

#include "core/planning/fillbar.h"
#include "core/planning/gridcells.h"
#include "core/planning/searchkernel.h"
#include "core/platform/numconv.h"

// One row of the results list: caption (container name) and three sub-items.
using ResultRow = std::array<QString, 4>;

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
Listing listAssignment(const QVector<TContainer>& result, std::int32_t count, const GridCells& containers,
                       const plat::FormatSettings& fs);

}  // namespace planning

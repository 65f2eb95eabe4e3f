/*
 * Turns a result into rows for the results list, container by container. Each placed load gets one
 * row that carries the container's name and its loaded volume, and all rows of a container share
 * one fill.
 */
#include "core/engine/listing.h"

#include <algorithm>

#include "core/tables/tables.h"

namespace planning {

Listing listAssignment(const QVector<LoadedContainer>& result, std::int32_t count,
                       const GridCells& containers, const plat::FormatSettings& fs) {
    Listing out;
    // Clamps count to the containers the result holds, so a short result lists only those; a count
    // of 0 or less lists nothing.
    const std::int32_t made = std::min(count, std::int32_t(result.size()));
    // Weights are listed where they can mean something: some load of the
    // plan weighs something or some container has a weight limit.
    bool weighed = false;
    // Table rows are 1-based and result is 0-based, hence result[n - 1]. The scan stops at the
    // first container with weight-limit text or the first load with a nonzero weight.
    for (std::int32_t n = 1; n <= made && !weighed; ++n) {
        const LoadedContainer& box = result[n - 1];
        weighed = !tables::containerWeightLimitText(containers, n).isEmpty();
        for (std::int32_t s = 0; s < box.loadCount && !weighed; ++s) weighed = box.loads[s].weight != 0;
    }
    for (std::int32_t n = 1; n <= made; ++n) {
        const LoadedContainer& box = result[n - 1];
        const QString& name = containers.at(tables::kContainerName, n);
        const QString total = plat::floatToStr(box.loadedVolume, fs);
        const ContainerFill fill =
            containerFillAt(containers, n, box.loadedVolume, box.loadCount, fs, box.loadedWeight);
        for (std::int32_t s = 0; s < box.loadCount; ++s) {
            out.rows.append({name, box.loads[s].name, plat::floatToStr(box.loads[s].volume, fs), total,
                             weighed ? plat::floatToStr(box.loads[s].weight, fs) : QString()});
            out.fills.append(fill);
        }
    }
    return out;
}

}  // namespace planning

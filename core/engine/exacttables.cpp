/*
 * Converts the grid tables into the numbers the exact search takes, and turns its answers back
 * into what the calculator shows. exactTablesOf builds ExactTables once per run. exactListing
 * rebuilds an attempt's listing from a placing order over those same numbers. exactReasonOf puts a
 * load's name into an Impossible reason.
 */
#include "core/engine/exacttables.h"

#include <algorithm>
#include <cmath>

#include "core/engine/exactreasons.h"
#include "core/platform/rtlerror.h"
#include "core/tables/tables.h"

std::optional<ExactTables> exactTablesOf(std::int32_t L, std::int32_t C, const GridCells& loads,
                                         const GridCells& containers, const plat::FormatSettings& fs) {
    ExactTables t;
    // The max with 0 keeps a negative L from turning into a huge size_t.
    t.volumes.reserve(size_t(std::max(L, 0)));
    t.weights.reserve(size_t(std::max(L, 0)));
    for (std::int32_t b = 1; b <= L; ++b) {
        t.volumes.push_back(tables::loadVolume(loads, b, fs));
        t.weights.push_back(tables::loadWeight(loads, b, fs));
        // A NaN weight ends the conversion at once with null.
        if (std::isnan(t.weights.back())) return std::nullopt;
    }
    // Strict limit conversions throw RtlError; catching it returns null, so no partially filled
    // table is ever returned.
    try {
        for (std::int32_t n = 1; n <= C; ++n) {
            ExactContainer k;
            k.volumeLimit = plat::strToFloat(containers.at(tables::kVolumeLimit, n), fs);
            k.loadLimit = plat::strToInt(containers.at(tables::kLoadLimit, n));
            k.weightLimit = tables::containerWeightLimit(containers, n, fs);
            if (k.loadLimit < 0 || std::isnan(k.weightLimit)) return std::nullopt;
            t.containers.push_back(k);
        }
    } catch (const plat::RtlError&) {
        return std::nullopt;
    }
    // Computed only after every container is read, since it depends on all weight limits.
    t.searchWeights = weightsThatMatter(t.weights, t.containers);
    return t;
}

SearchOutcome exactListing(const ExactResult& result, const ExactTables& tables, const GridCells& loads) {
    return exactListing(result.placingOrder, tables, loads);
}

SearchOutcome exactListing(const PlacingOrder& placingOrder, const ExactTables& tables,
                           const GridCells& loads) {
    SearchOutcome out;
    const std::int32_t L = std::int32_t(tables.volumes.size());
    out.containers.resize(qsizetype(tables.containers.size()));
    for (size_t c = 0; c < tables.containers.size(); ++c) {
        LoadedContainer& box = out.containers[qsizetype(c)];
        box.volumeLimit = tables.containers[c].volumeLimit;
        box.loadLimit = tables.containers[c].loadLimit;
        box.weightLimit = tables.containers[c].weightLimit;
        // One slot per load the container may hold, capped at the table's load count; loadCount
        // fills them in order.
        box.loads.resize(std::min(box.loadLimit, L));
        // A placing order shorter than the container list leaves the remaining containers listed
        // empty.
        if (c >= placingOrder.size()) continue;
        for (std::int32_t b : placingOrder[c]) {
            const double v = tables.volumes[size_t(b)];
            const double w = tables.weights.empty() ? 0.0 : tables.weights[size_t(b)];
            // Placing-order loads are 0-based, while table rows and placedOrder are 1-based, hence
            // b + 1.
            box.loads[box.loadCount] = PlacedLoad{loads.at(tables::kLoadName, b + 1), v, w};
            ++box.loadCount;
            // Summed as volume + total, the program's own order, so the totals match the fit test
            // exactly.
            box.loadedVolume = v + box.loadedVolume;
            box.loadedWeight = w + box.loadedWeight;
            out.placedOrder.push_back(b + 1);
        }
    }
    // Compares counts only: for example, 7 placements for 7 loads gives complete.
    out.complete = std::int32_t(out.placedOrder.size()) == L;
    return out;
}

QString exactReasonOf(const ExactResult& result, const GridCells& loads, const plat::FormatSettings& fs,
                      const std::function<QString(const QString&)>& translate) {
    // A negative reason.load names no load, so the name is left empty.
    const QString name =
        result.reason.load >= 0 ? loads.at(tables::kLoadName, result.reason.load + 1) : QString();
    return exactReasonText(result.reason, name, fs, translate);
}

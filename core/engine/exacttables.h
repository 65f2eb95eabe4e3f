#pragma once
#include <QString>
#include <cstdint>
#include <functional>
#include <optional>
#include <vector>

#include "core/engine/attempt.h"
#include "core/engine/exactsearch.h"
#include "core/platform/numconv.h"
#include "core/tables/gridcells.h"

// The tables as numbers, the way the random attempts read them: a load's
// volume that does not convert counts as 0, container limits are converted
// strictly.
struct ExactTables {
    std::vector<double> volumes;             // loads 1..L in table order
    std::vector<double> weights;             // the same loads' weights (empty cell: 0)
    std::vector<ExactContainer> containers;  // containers 1..C in table order
    // The weights the searches take: empty when weight cannot decide anything.
    Weights searchWeights;
};

// Null when a container limit does not convert or a load limit is negative,
// or a weight or weight limit is not a number of 0 or more:
// the random attempts report that error themselves, and the exact search has
// nothing sound to work on.
std::optional<ExactTables> exactTablesOf(std::int32_t L, std::int32_t C, const GridCells& loads,
                                         const GridCells& containers, const plat::FormatSettings& fs);

// A found assignment as the calculator lists a complete attempt: every
// container of the table with its loads in placing order, names read from
// `loads` (the copy the search ran on), totals summed as the program sums
// them, and the load numbers (1-based) container by container.
SearchOutcome exactListing(const ExactResult& result, const ExactTables& tables, const GridCells& loads);
// The same of a verified assignment in placing order (fewest containers).
SearchOutcome exactListing(const PlacingOrder& placingOrder, const ExactTables& tables,
                           const GridCells& loads);

// The one-sentence reason of an Impossible result, translated; the load it
// names is read from `loads`.
QString exactReasonOf(const ExactResult& result, const GridCells& loads, const plat::FormatSettings& fs,
                      const std::function<QString(const QString&)>& translate);

#pragma once
#include <QString>
#include <QVector>
#include <cmath>
#include <cstdint>
#include <functional>
#include <vector>

#include "core/engine/attempt.h"
#include "core/engine/binbounds.h"
#include "core/engine/exactbounds.h"
#include "core/engine/placement.h"

// Fewest containers: an assignment of every load within every limit that
// uses as few containers as possible (a container is used when it holds at
// least one load); beside it a lower bound on the count, so the user learns
// when the count is the fewest possible. The count is what is proven: of two
// assignments the search finds with the same count it keeps the one whose
// used containers have the smaller total volume limit, and it tries the
// cheapest sets of containers first, but once the count meets the bound it
// ends without looking for a cheaper set of that count (proving one the
// cheapest would cost a search of every set).

// English user-interface texts (passed through Translate where shown).
inline constexpr const char* FewestContainersMenuText = "Fewest Containers";
inline constexpr const char* FewestProvenStatusText = "Success: %s of %s containers used (fewest possible)";
inline constexpr const char* FewestBoundStatusText = "Success: %s of %s containers used (at least %s needed)";

// What the bound, the picker and the prover read of a table, worked out once.
struct FewestUsable {
    SubsetSums sums;                  // the sums the loads reach
    ExactLimits limits;               // per container of the table
    std::vector<std::int32_t> index;  // the containers that can take a load at all, table positions
    // Per container of the table: the most volume it can hold, what its
    // loads' sums reach within its widened limit (ExactLimits::held) or,
    // where less, the volume of as many of the largest loads as it can take.
    std::vector<double> room;
    long double total = 0;  // the loads' volume
    double largest = -INFINITY;
    // With weights (limits.weighed()): per container the most weight it can
    // hold, its widened weight limit or, where less, the weight of as many of
    // the heaviest loads as it can take; and the loads' weight.
    std::vector<double> roomWeight;
    long double totalWeight = 0;

    FewestUsable(const std::vector<double>& volumes, const std::vector<ExactContainer>& containers);
    FewestUsable(const std::vector<double>& volumes, const Weights& weights,
                 const std::vector<ExactContainer>& containers);
};

// The fewest containers any assignment can use, shown without a search:
// from volume (the containers holding most must hold the total; a
// container holds no more than its volume limit, nor more than as many of
// the largest loads as it can take), from the load limits (tightened by
// volume), from both together on one set of
// containers, and from the exact search's bounds over the largest
// containers. Sound against the program's arithmetic (it works on the
// widened limits the exact search's bounds use). Volumes and limits must be
// finite; with no load it is 0. A table with no assignment at all gets a
// bound above the number of containers.
std::int32_t fewestLowerBound(const std::vector<double>& volumes,
                              const std::vector<ExactContainer>& containers);

// The same with the loads' weights (see Weights).
std::int32_t fewestLowerBound(const std::vector<double>& volumes, const Weights& weights,
                              const std::vector<ExactContainer>& containers);

// The same over the table worked out once.
std::int32_t fewestLowerBound(const std::vector<double>& volumes,
                              const std::vector<ExactContainer>& containers, const FewestUsable& usable);

// Containers used by an assignment and their total volume limit.
struct FewestMeasure {
    std::int32_t used = 0;
    double usedLimit = 0;
    // Fewer containers, or as many with a smaller total volume limit.
    bool betterThan(const FewestMeasure& other) const {
        return used < other.used || (used == other.used && usedLimit < other.usedLimit);
    }
};
FewestMeasure fewestMeasure(const std::vector<ExactContainer>& containers, const PlacingOrder& placingOrder);
// The same of a listed attempt.
FewestMeasure fewestMeasureOf(const QVector<LoadedContainer>& containers);

// The status line of a listed assignment with the switch on:
// FewestProvenStatusText or FewestBoundStatusText, through translate, filled
// with the containers used, the containers listed and the bound.
QString fewestStatusText(std::int32_t used, std::int32_t listed, std::int32_t bound,
                         const std::function<QString(const QString&)>& translate);

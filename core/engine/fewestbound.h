#pragma once
#include <QString>
#include <QVector>
#include <cmath>
#include <cstdint>
#include <functional>
#include <optional>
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

// The containers that can take a load, in kinds of equal limits (in the
// order of their first container), each with its load limit tightened by
// volume (no container takes more loads than its smallest that fit, so
// containers with that load limit take the loads exactly where the table's
// do).
struct FleetKind {
    ExactContainer searched;
    std::vector<std::int32_t> members;  // table positions
};
std::vector<FleetKind> fleetKinds(const std::vector<ExactContainer>& containers, const FewestUsable& usable);

// The numbers of containers per kind, adding up to t, that a search over t
// containers must try: any x containers of one kind stand for all sets of x
// of that kind, and where a kind has every limit at least those of another,
// an assignment that uses one of the other while one of the first is left
// over still holds with the first instead. So t containers take the loads
// exactly where the containers of one of these numbers do. Nothing where
// there are more than `most` of them. exchanges false: every number adding
// up to t within the kinds' sizes.
std::optional<std::vector<std::vector<std::int32_t>>> fleetNumbers(const std::vector<FleetKind>& kinds,
                                                                   std::int32_t t, size_t most,
                                                                   bool exchanges = true);

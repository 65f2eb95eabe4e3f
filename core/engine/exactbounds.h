#pragma once
#include <cstdint>
#include <optional>
#include <vector>

#include "core/engine/placement.h"

class SubsetSums;

// Bounds that show without a search that no assignment exists. They cost
// O(n log n + m log n) for the simple ones and O(m · distinct volumes · log n)
// for the count-and-volume one, microseconds on everyday tables, so every
// calculation runs them first.
//
// Every bound is sound against the program's own arithmetic: it works on
// volume limits widened a little (see ExactLimits), so a table the program
// can place at exactly its limits is never called impossible.

// Why no assignment exists. Load and container numbers are 0-based indexes in
// table order; volumes are the program's own numbers (not widened).
enum class ExactReasonKind {
    None,
    // Load `load` of volume `volume` fits in no container that can take a load.
    LoadTooLarge,
    // Within their volume limits the containers take at most `capacity` of the
    // `loads` loads (each takes no more than its smallest loads that fit).
    TooManyLoads,
    // The total load volume `volume` exceeds the total volume limit `limit` of
    // the containers that can take a load.
    TooMuchVolume,
    // The total load volume `volume` exceeds `limit`, the most the containers
    // that can take a load hold together: each holds no more than the largest
    // sum of its loads that stays within both its limits (SubsetSums), and
    // those sums add up to less than their volume limits.
    TooLittleRoom,
    // Shown by the solver or by count and volume together, with no simpler reason.
    NoAssignment,
    // Load `load` of weight `weight` is heavier than the weight limit of every
    // container that can take a load.
    LoadTooHeavy,
    // The total load weight `weight` exceeds the total weight limit `limit` of
    // the containers that can take a load (all of which have one).
    TooMuchWeight,
};

struct ExactReason {
    ExactReasonKind kind = ExactReasonKind::None;
    std::int32_t load = -1;
    double volume = 0;
    double weight = 0;
    double limit = 0;
    std::int64_t loads = 0;
    std::int64_t capacity = 0;
    // Weight limits took part: TooManyLoads counted within both volume and
    // weight limits, NoAssignment within all three limits.
    bool weighed = false;
};

// The limits the bounds and the solver's model work with.
struct ExactLimits {
    std::vector<double> widened;           // widened volume limit per container
    std::vector<std::int32_t> limit;       // raw load limit, negative taken as 0
    std::vector<std::int32_t> tightLimit;  // load limit tightened by volume (its smallest loads that fit)
                                           // and by weight (its lightest loads that fit)
    bool negative = false;                 // some load has a negative volume
    // The most volume a container holds: its widened limit or, where the
    // subset sums of the loads (SubsetSums) reach less, that sum widened alike.
    std::vector<double> held;
    // The largest sum of loads within both limits where the subset sums are
    // exact and below the volume limit, per container; the volume limit elsewhere.
    std::vector<double> reached;
    // With weights (see Weights): the loads' weights and the widened weight
    // limit per container (infinity: none). Empty without.
    Weights weights;
    std::vector<double> widenedWeight;
    std::vector<std::int32_t> volumeTightLimit;  // tightLimit before the weights tightened it
    bool weighed() const { return !weights.empty(); }
    // Whether load i of volume v may go into container c at all.
    bool mayTake(std::int32_t c, std::int32_t i, double v) const {
        return tightLimit[size_t(c)] > 0 && (negative || v <= widened[size_t(c)]) &&
               (weights.empty() || weights[size_t(i)] <= widenedWeight[size_t(c)]);
    }
};

// Relative widening of every volume limit. A solver works with tolerances, and
// the program's sums round; proving that even the widened limits leave no
// assignment keeps either from turning a table the program can place into
// "impossible".
inline constexpr double kRelativeWidening = 1e-6;
// The program's own sums can differ from exact sums of the same volumes by a
// few units in the last place per load; this term, relative to the sum of all
// volumes, covers that for any table size the window can hold.
inline constexpr double kSumWidening = 1e-9;

ExactLimits exactLimits(const std::vector<double>& volumes, const std::vector<ExactContainer>& containers,
                        const SubsetSums* sums = nullptr);
// sums: the loads' subset sums, tabulated for these volumes; made here when none is given.
ExactLimits exactLimits(const std::vector<double>& volumes, const Weights& weights,
                        const std::vector<ExactContainer>& containers, const SubsetSums* sums = nullptr);

// The first bound that shows that no assignment exists, in this order: a load
// too large for every container, a load too heavy for every container, a load
// that fits no container by volume and weight at once (NoAssignment), too
// many loads for the tightened load limits, too much volume, too little room
// within the sums the loads reach, too much weight, then count and volume,
// and count and weight, together (NoAssignment). The
// weights are those of the limits. Volumes and volume limits must be finite.
std::optional<ExactReason> exactBoundsProof(const std::vector<double>& volumes,
                                            const std::vector<ExactContainer>& containers,
                                            const ExactLimits& limits);
std::optional<ExactReason> exactBoundsProof(const std::vector<double>& volumes,
                                            const std::vector<ExactContainer>& containers);
std::optional<ExactReason> exactBoundsProof(const std::vector<double>& volumes, const Weights& weights,
                                            const std::vector<ExactContainer>& containers);

#pragma once
#include <QVector>
#include <cstdint>
#include <vector>

#include "core/engine/attempt.h"
#include "core/engine/searchrandom.h"
#include "core/platform/numconv.h"
#include "core/tables/gridcells.h"

// The random allocation search at the speed of its distribution.
//
// An attempt of the search draws a load and a container, again and again,
// until DrawBudget draws are spent, and places the load when it fits. Most of
// those draws hit a placed load or a full container and change nothing; this
// sampler skips them. With u of L loads unplaced, the number of load draws up
// to the first unplaced one is geometric with success probability u/L and the
// load found is uniform among the unplaced ones (the same for containers), so
// one draw of each gives the next load/container pair and the draws it costs
// the budget, the draw that crosses the budget included. An attempt also ends
// as soon as its outcome is fixed: every load placed, no container left with
// room for another load, or no unplaced load fitting any such container (the
// smallest by volume fits none, or with weights the lightest fits none, or a
// look at every pair finds none). The outcome of an
// attempt, which loads went where in which order or that it failed, has the
// distribution of the draw-by-draw search.
//
// Edits are seen at the same moments as by the draw-by-draw search: the
// container limits at the start of an attempt, a load's name and volume at
// the fit test that places it (TableSource::refresh() is called there).
class SearchSampler {
public:
    SearchSampler(TableSource& source, const plat::FormatSettings& fs, std::uint64_t seed);

    // One attempt over loads 1..L and containers 1..C (both at least 1).
    // Raises ConvertError or RangeError when a container's limits are not
    // numbers / negative. Returns true when the attempt placed every load.
    bool attempt(std::int32_t L, std::int32_t C);

    // The last attempt, as the draw-by-draw search leaves it.
    QVector<LoadedContainer> containers() const;
    // Load numbers in the order of placing.
    const std::vector<std::int32_t>& placedOrder() const { return order_; }
    std::int32_t placedCount() const { return std::int32_t(order_.size()); }
    // Loads placed in container c (0-based), without building the listing.
    std::int32_t loadsIn(std::int32_t c) const { return loadCount_[size_t(c)]; }
    bool complete() const { return placedCount() == L_; }
    std::int64_t attempts() const { return attempts_; }

private:
    struct Placement {
        std::int32_t container;  // 0-based
        std::uint32_t table;     // index into loadTables_: where the name was read
        double volume;
        double weight;
    };

    void setUp(std::int32_t L, std::int32_t C);
    void readLimits(std::int32_t L, std::int32_t C);
    void syncLoads();
    bool charge(std::int32_t hits, std::int32_t of, const std::vector<double>& lnMiss, std::int64_t& k,
                std::int32_t& pick);
    bool somethingFits();
    bool somethingFitsByWeight();
    bool fits(std::int32_t b, std::int32_t c) const;
    void place(std::int32_t b, std::int32_t c);

    TableSource& src_;
    plat::FormatSettings fs_;
    SearchRandom rnd_;
    std::int64_t attempts_ = 0;
    std::int32_t L_ = 0, C_ = 0;

    // Container limits, read at the start of an attempt.
    std::vector<double> maxVolume_;
    std::vector<std::int32_t> loadLimit_;
    std::vector<double> weightLimit_;  // infinity: none; NaN: a cell the search cannot read
    bool limitsWeighed_ = false;       // some container has a weight limit
    quint64 limitsVersion_ = 0;
    std::int32_t limitsL_ = -1, limitsC_ = -1;

    // Load volumes of the current copy (index = load number), the loads by
    // rising volume, and log(1 - i/n) for the geometric draws.
    std::vector<double> volume_;
    std::vector<std::int32_t> byVolume_;
    // Load weights, the loads by rising weight; weighed_: weight can decide a
    // fit test (some load weighs something, some container has a limit).
    std::vector<double> weight_;
    std::vector<std::int32_t> byWeight_;
    bool loadsWeighed_ = false, weighed_ = false;
    quint64 loadsVersion_ = 0;
    std::int32_t loadsL_ = -1;
    std::vector<double> lnMissLoad_, lnMissBox_;

    // The load tables names were read from during this attempt; the last is
    // the current copy. Usually one, more only when the loads were edited.
    std::vector<GridCells> loadTables_;
    bool lastTableUsed_ = false;

    // The attempt: unplaced loads in unplaced_[0, u_), non-full containers in
    // open_[0, f_), with their positions for O(1) removal.
    std::vector<std::int32_t> unplaced_, unplacedPos_, open_, openPos_;
    std::int32_t u_ = 0, f_ = 0;
    std::vector<double> totalVolume_, totalWeight_;
    std::vector<std::int32_t> loadCount_;
    std::vector<Placement> placements_;
    std::vector<std::int32_t> order_;
    std::vector<char> placed_;
    std::int32_t minPos_ = 0;        // first entry of byVolume_ that may be unplaced
    std::int32_t minWeightPos_ = 0;  // first entry of byWeight_ that may be unplaced
    std::int32_t witness_ = -1;      // a container the smallest load fitted last time
    bool fitKnown_ = false;          // nothing changed since somethingFits() said yes
};

#pragma once
#include <cstdint>
#include <vector>

// Bin-packing arithmetic the bounds share: the sums of volume a container can
// really reach, and the bound of Martello and Toth on the number of
// containers.

// The sums of loads a container can reach. Where every volume is a
// non-negative multiple of one power of two (whole numbers, halves, ...) and
// all of them add up to less than 2^53 such units, the program's sums of these
// volumes are exact in any order, so the largest sum of at most L loads that
// stays within a volume limit is exactly the most a container with these
// limits can hold. That is found by a subset sum over the volumes (a bit per
// reachable sum, one row per number of loads where the load limit binds).
// A container of volume limit 1,000 among loads of multiples of 7 holds at
// most 994.
//
// Tables of other volumes, or whose sums would take more than a few
// megabytes or milliseconds to tabulate, get no reduction: room() then
// returns the limit unchanged.
class SubsetSums {
public:
    // loadLimits: the load limits the caller will ask about (larger ones are
    // answered with the rows of fewer loads plus the unlimited row, still a
    // sum that can be reached).
    SubsetSums(const std::vector<double>& volumes, const std::vector<double>& volumeLimits,
               const std::vector<std::int32_t>& loadLimits);

    // True when the table allowed the tabulation.
    bool exact() const { return exact_; }
    // The largest sum of at most loadLimit of the loads not above volumeLimit
    // (0 with no load); volumeLimit itself where the table was not tabulated.
    double room(double volumeLimit, std::int32_t loadLimit) const;

private:
    bool exact_ = false;
    double unit_ = 1;                                // the volume of one unit
    std::int64_t top_ = 0;                           // the largest sum tabulated, in units
    std::int32_t counted_ = 0;                       // rows for 0..counted_ loads, then one for any number
    std::vector<std::vector<std::uint64_t>> reach_;  // [row][bit]: sum reachable
};

// The bound L2 of Martello and Toth (S. Martello, P. Toth, "Lower bounds and
// reduction procedures for the bin packing problem", Discrete Applied
// Mathematics 28 (1990) 59-70), with the load limit of every container
// added: for each threshold K up to half the capacity, loads above capacity -
// K each need a container of their own that no load of K or more can share;
// loads above half the capacity each need one too; the loads from K to half
// the capacity fill what those leave free, by volume and by count, and the
// rest of them needs further containers.
//
// ascending: non-negative volumes, sorted; capacity: the most any container
// holds (sums in exact arithmetic); loadLimit: the most loads any container
// takes (>= 1). Sound against rounding of its own sums: a count on the edge of
// the next one is not rounded up.
std::int32_t martelloTothBound(const std::vector<double>& ascending, double capacity, std::int32_t loadLimit);

// A bound on the number of containers from how many loads they can take
// together, layer by layer. Of the containers an assignment uses, let y_k be
// those holding at least k loads. The k smallest loads of each of them are
// k * y_k different loads, at least as large together as the k * y_k
// smallest loads of the table, and within those containers' volume limits,
// at most the y_k largest limits among containers that take k loads. That
// caps y_k at some Y_k; every load is counted once per layer up to its place
// in its container (n = y_1 + y_2 + ...), and no layer has more than the t
// containers used, so t containers take the loads only where
// min(t, Y_1) + min(t, Y_2) + ... reaches n. On tables whose loads go three
// or four to a container (volumes a fifth to a third of the limit) this sees
// what the volume does not: four loads share a container only where they
// are small enough, and too few are.
//
// ascending: the loads' volumes, sorted, none negative; capacities and
// loadLimits: per container the most volume it holds (sound against the
// program's sums: widened) and the most loads it takes. Returns the fewest
// containers the layers allow: 0 with no load, the number of containers
// plus one where no number of them takes every load.
std::int32_t layeredCountBound(const std::vector<double>& ascending, const std::vector<double>& capacities,
                               const std::vector<std::int32_t>& loadLimits);

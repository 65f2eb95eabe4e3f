#pragma once
#include <chrono>
#include <cstdint>
#include <stop_token>
#include <vector>

#include "core/engine/placement.h"

// The finder: a local search for an assignment of every load to a container
// within its limits, written for this problem. Tight tables that random
// attempts all but never fill, and that a general solver needs seconds for,
// it fills in milliseconds.
//
// It starts from best fit by decreasing volume, then lowers the total excess
// (volume over the limit, in units of the mean load or of the container's own
// limit where that is smaller, plus loads over the limit, plus weight over the
// weight limit where loads weigh something) with moves between two
// containers: one load moved (1-0), one swapped for one (1-1), two for one
// (2-1) and one for two (1-2), and where volumes may be negative one taken in
// (0-1). Each container's excess carries a weight that grows while the
// container stays over its limits with no move to improve it, which walks the
// search out of local minima; when the best excess has not improved for a
// while it restarts from a shuffled best fit. Every random choice comes from
// one generator seeded by the caller, so a run can be repeated.
//
// It never says that no assignment exists: it searches until it has one or a
// stop is requested. An assignment it returns has been checked with the
// program's own arithmetic (verifyPlacement): "limit not less than total plus
// volume" in the order given, and the load limit. It needs memory in
// proportion to loads plus containers only, so any table the window accepts
// (999 x 999 included) is searched.
struct FinderOptions {
    std::uint64_t seed = 1;
    // The containers the loads may go to (0-based, table order); empty: all.
    // Containers left out get no load.
    std::vector<std::int32_t> containers;
    // The search ends, with no assignment, as soon as a stop is requested;
    // it looks between moves (well under a millisecond apart).
    std::stop_token stop{};
    // Gives up after this many moves (0: never), or at this time, for
    // callers that want a bounded try rather than a search until stopped.
    std::int64_t maxMoves = 0;
    std::chrono::steady_clock::time_point until = std::chrono::steady_clock::time_point::max();
};

struct FinderResult {
    bool found = false;
    // found: every container of the table (those left out empty), each with
    // its loads in an order that passes the program's fit test.
    PlacingOrder placingOrder;
    // Moves made and restarts (benchmarks).
    std::int64_t moves = 0;
    std::int64_t restarts = 0;
};

FinderResult findAssignment(const std::vector<double>& volumes, const std::vector<ExactContainer>& containers,
                            const FinderOptions& options = {});
// The same with weights (see Weights): the excess also counts the weight over
// each container's weight limit, in units of the mean load's weight, and the
// moves lower both.
FinderResult findAssignment(const std::vector<double>& volumes, const Weights& weights,
                            const std::vector<ExactContainer>& containers, const FinderOptions& options = {});

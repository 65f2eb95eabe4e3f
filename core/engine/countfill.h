#pragma once
#include <chrono>
#include <cstdint>
#include <optional>
#include <stop_token>
#include <vector>

#include "core/engine/placement.h"

// Tables whose every container must take exactly its load limit and be
// exactly full: whole-number volumes and volume limits (sums exact in the
// program's arithmetic), the load limits adding up to the number of loads and
// the volume limits of the containers that can take a load to the loads'
// total. There the local search finds no slope to follow (every move between
// two containers needs a pair differing by exactly the excess), while a
// container-by-container fill usually reaches one of the very many exact
// covers: each container in turn (smallest count first: the fewest ways to
// fill it; ties at random) takes a random set of exactly its count of the
// remaining loads that adds up to exactly its limit, the last few containers
// by trying every way within a budget of steps. At a dead end it rebuilds
// rather than starting over: the containers left empty and a few filled ones
// at random give their loads back and every way of filling that handful is
// tried (ruin and recreate, a large neighbourhood search), round after round;
// only after many rounds does it start again in another order.
//
// Returns a verified assignment, or nothing when the table is not of this
// kind, the time is up or a stop is requested.
std::optional<PlacingOrder> fillExactCounts(const std::vector<double>& volumes,
                                            const std::vector<ExactContainer>& containers, std::uint64_t seed,
                                            std::chrono::steady_clock::time_point until,
                                            const std::stop_token& stop);

#pragma once
#include <chrono>
#include <cstdint>
#include <optional>
#include <stop_token>
#include <vector>

#include "core/engine/exactbounds.h"
#include "core/engine/placement.h"

// The general solver's model of a table: a binary x[i][c] for every load i
// and container c it may go to, one row per load (placed exactly once), a
// volume row and a count row per container over the bounds' widened and
// tightened limits, and rows that forbid sets of loads in a container (sets
// the solver accepted within its tolerances but the program's sums do not).

// The solver's view of the tables: the bounds' limits and the pairs a model
// needs at all.
struct SolverTables : ExactLimits {
    std::int32_t n = 0, m = 0;
    std::vector<std::vector<char>> allowed;  // [load][container]
};

SolverTables solverTables(const std::vector<double>& volumes, const ExactLimits& limits);

// The load-container pairs a model of the table would have (its size).
std::size_t solverPairs(const std::vector<double>& volumes, const ExactLimits& limits);

// What ends a solver: a requested stop (the caller's, or another strategy's
// answer) or the deadline. Both solvers poll it at every node and simplex
// iteration, so the time limit is a wall-clock deadline here rather than the
// solver's own limit, which counts processor time.
struct SolverStop {
    std::stop_token stop{};
    std::optional<std::chrono::steady_clock::time_point> deadline;
    bool raised() const {
        return stop.stop_requested() || (deadline && std::chrono::steady_clock::now() >= *deadline);
    }
};

enum class SolverStrategy {
    BranchAndBound,  // plain branch and bound: quick to find tight assignments on small tables
    Prover,          // the solver driver (preprocessing and cuts): quick to show that none exists
};

struct SolverRound {
    bool infeasible = false;  // proven, without interruption
    std::optional<std::vector<std::int32_t>> containerOf;
};

// One solve of the model with the given sets forbidden (forbiddenSets[s] in
// container forbiddenIn[s]). What happened after a stop counts for nothing.
SolverRound solveRound(SolverStrategy strategy, const std::vector<double>& volumes,
                       const SolverTables& tables,
                       const std::vector<std::vector<std::int32_t>>& forbiddenSets,
                       const std::vector<std::int32_t>& forbiddenIn, const SolverStop& stop);

#pragma once
#include <chrono>
#include <cstdint>
#include <functional>
#include <stop_token>
#include <vector>

#include "core/engine/exactbounds.h"
#include "core/engine/placement.h"
#include "core/engine/threads.h"

// The exact search: finds an assignment of every load to a container that the
// random attempts may miss on tight tables, or proves that none exists.
//
// Input is the tables as numbers: load volumes (and weights) in table order
// and the limits of every container in table order. It runs on the caller's thread
// until it has an answer or a stop is requested, in stages:
//   1. the bounds (exactbounds.h), microseconds: a proof ends the search;
//   2. after finderDelay, a best-fit pass and then the finder (fitfinder.h)
//      on a thread of its own;
//   3. when neither has answered within solverDelay more, the general
//      solver (exactmodel.h) beside the finder: the solver driver
//      (preprocessing and cuts, the way to a proof) in a forked child process
//      (exactchild.h), and optionally plain branch and bound on this thread.
// The first answer wins. It touches no window and no global state of the
// program.

enum class ExactOutcome {
    Found,       // containerOf / placingOrder hold a verified assignment
    Impossible,  // no assignment exists; reason says why
    Cancelled,   // a stop was requested before an answer
    Unknown,     // no answer: numbers without a sound model, the solver gave up (a table too
                 // large for it, sums that fit only within its tolerance), a time limit
};

// Which part of the search gave the answer (for benchmarks and tests).
enum class ExactStage { None, Bounds, Constructive, Finder, BranchAndBound, Prover };

struct ExactResult {
    ExactOutcome outcome = ExactOutcome::Unknown;
    // Found: the container of every load (table order).
    std::vector<std::int32_t> containerOf;
    // Found: for every container its loads in the order of placing. Placing
    // them in this order passes the program's fit test ("limit not less than
    // total plus volume" on doubles, total := volume + total) at every step,
    // so listing them in this order gives the same rows and totals.
    PlacingOrder placingOrder;
    // Impossible: why.
    ExactReason reason;
    ExactStage stage = ExactStage::None;
};

// Measured on planted tight tables (bench_exact): the finder answers those of
// 200 to 999 loads and 10 to 100 containers in 1-4 ms (the worst under 10 ms
// on a busy machine), where the solver needs seconds or finds nothing. The
// solver takes a second core (the finder's, on a machine with two) and needs
// 0.1-0.2 s just to start, so it joins only when the finder has not answered
// within ten times its worst: then the table is most likely one without an
// assignment, and a proof the bounds did not give costs this much more.
inline constexpr std::chrono::milliseconds kSolverDelay{100};

struct ExactOptions {
    // The bounds (off only to measure the solver on what they prove).
    bool bounds = true;
    // The best-fit pass and the finder (off only to test the solvers).
    bool constructive = true;
    bool finder = true;
    // The general solver's two strategies: plain branch and bound (quick to
    // find tight assignments on small tables; the finder does that better,
    // so it is off unless asked for) and the solver driver (preprocessing
    // and cuts, quick to show that none exists). Without the finder's
    // answer, the first of them to answer wins.
    bool branchAndBound = false;
    bool prover = true;
    // From the end of the bounds to the best-fit pass and the finder.
    std::chrono::milliseconds finderDelay{0};
    // From the finder's start to the solver's, when none has answered.
    std::chrono::milliseconds solverDelay{kSolverDelay};
    // The finder's seed: the same seed, the same search.
    std::uint64_t seed = 1;
    // The priority of the threads the search starts (the finder's, the
    // prover's); the caller's own thread is the caller's to set.
    engine::ThreadPriority priority = engine::ThreadPriority::Normal;
    // Wall-clock limit in seconds for the search after the bounds; 0 means
    // none. Hitting it gives Unknown.
    double seconds = 0;
    // Called once on the search's thread when the solvers start (tests).
    std::function<void()> onSolving;
};

// Runs the exact search. Once a stop is requested through `cancel`, the
// search ends promptly with Cancelled (the solvers poll it at every node and
// simplex iteration, the finder between moves; the search's own waits wake).
ExactResult exactSearch(const std::vector<double>& volumes, const std::vector<ExactContainer>& containers,
                        std::stop_token cancel = {}, const ExactOptions& options = {});
// The same with the loads' weights (see Weights; every container's weight
// limit counts where some load weighs something).
ExactResult exactSearch(const std::vector<double>& volumes, const Weights& weights,
                        const std::vector<ExactContainer>& containers, std::stop_token cancel = {},
                        const ExactOptions& options = {});

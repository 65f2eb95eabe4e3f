#include "core/engine/exactsearch.h"

#include <algorithm>
#include <atomic>
#include <mutex>
#include <numeric>
#include <optional>

#include "core/engine/countfill.h"
#include "core/engine/exactchild.h"
#include "core/engine/exactmodel.h"
#include "core/engine/fitfinder.h"

namespace {

using Order = PlacingOrder;
using Clock = std::chrono::steady_clock;

// The fill of exact-count tables before the finder starts (bench_families:
// 120 x 40 in under 10 ms, 300 x 100 mostly in under a second).
constexpr std::chrono::milliseconds kExactCountTime{1000};
// Rounds of "this container's set does not fit in the program's arithmetic,
// try another" before giving up on an assignment the solver found.
constexpr int kRepairRounds = 5;
// Beyond this many load-container pairs the solver's memory grows into
// gigabytes (twice, with the prover's process); such tables get the bounds
// and the finder only.
constexpr size_t kMaxPairs = 250000;

// Best fit by decreasing volume in the program's own arithmetic: every load
// goes to the container it leaves with the least room.
std::optional<Order> constructive(const std::vector<double>& volumes, const Weights& weights,
                                  const std::vector<ExactContainer>& containers, const ExactLimits& p,
                                  const std::stop_token& cancel) {
    const std::int32_t n = std::int32_t(volumes.size()), m = std::int32_t(containers.size());
    std::vector<std::int32_t> loads(static_cast<size_t>(n));
    std::iota(loads.begin(), loads.end(), 0);
    std::stable_sort(loads.begin(), loads.end(),
                     [&](std::int32_t a, std::int32_t b) { return volumes[size_t(a)] > volumes[size_t(b)]; });
    std::vector<double> total(size_t(m), 0), totalWeight(size_t(m), 0);
    Order order(static_cast<size_t>(m));
    for (std::int32_t b : loads) {
        if (cancel.stop_requested()) return std::nullopt;
        const double v = volumes[size_t(b)];
        const double w = weightAt(weights, b);
        std::int32_t best = -1;
        double bestRoom = 0;
        for (std::int32_t c = 0; c < m; ++c) {
            if (std::int32_t(order[size_t(c)].size()) >= p.limit[size_t(c)]) continue;
            const double limit = containers[size_t(c)].volumeLimit;
            if (!(limit >= total[size_t(c)] + v)) continue;
            const double weightLimit = containers[size_t(c)].weightLimit;
            if (!weights.empty() && !(weightLimit >= totalWeight[size_t(c)] + w)) continue;
            const double room = limit - (v + total[size_t(c)]);
            if (best < 0 || room < bestRoom) {
                best = c;
                bestRoom = room;
            }
        }
        if (best < 0) return std::nullopt;
        total[size_t(best)] = v + total[size_t(best)];
        totalWeight[size_t(best)] = w + totalWeight[size_t(best)];
        order[size_t(best)].push_back(b);
    }
    return order;
}

// Puts each container's loads into an order that passes the program's fit
// test; returns the containers for which none of the tried orders does.
std::vector<std::int32_t> orderPlacement(const std::vector<double>& volumes, const Weights& weights,
                                         const std::vector<ExactContainer>& containers,
                                         const std::vector<std::int32_t>& containerOf, Order& order) {
    order.assign(containers.size(), {});
    for (size_t i = 0; i < containerOf.size(); ++i) order[size_t(containerOf[i])].push_back(std::int32_t(i));
    std::vector<std::int32_t> failing;
    for (size_t c = 0; c < containers.size(); ++c) {
        auto& o = order[c];
        if (std::int32_t(o.size()) > std::max<std::int32_t>(0, containers[c].loadLimit)) {
            failing.push_back(std::int32_t(c));
            continue;
        }
        if (orderToFit(volumes, weights, containers[c], o)) continue;
        failing.push_back(std::int32_t(c));
    }
    return failing;
}

ExactResult foundResult(Order order, ExactStage stage, size_t loads) {
    ExactResult r;
    r.outcome = ExactOutcome::Found;
    r.placingOrder = std::move(order);
    r.containerOf.assign(loads, -1);
    for (size_t c = 0; c < r.placingOrder.size(); ++c)
        for (std::int32_t b : r.placingOrder[c]) r.containerOf[size_t(b)] = std::int32_t(c);
    r.stage = stage;
    return r;
}

// The first decisive answer of the finder and the solvers; taking it stops
// the others.
class Answer {
public:
    explicit Answer(engine::LinkedStop& halt) : halt_(halt) {}

    void offer(ExactResult r) {
        {
            std::lock_guard lock(mutex_);
            if (decided_) return;
            decided_ = true;
            result_ = std::move(r);
        }
        halt_.requestStop();
    }

    std::optional<ExactResult> taken() {
        std::lock_guard lock(mutex_);
        if (!decided_) return std::nullopt;
        return result_;
    }

private:
    engine::LinkedStop& halt_;
    std::mutex mutex_;
    bool decided_ = false;
    ExactResult result_;
};

// One solver strategy, round by round: a proof of the unmodified model, or
// an assignment that holds in the program's own sums (sets that do not are
// forbidden and the model solved again).
void runStrategy(SolverStrategy strategy, const std::vector<double>& volumes, const Weights& weights,
                 const std::vector<ExactContainer>& containers, const SolverTables& p, const SolverStop& stop,
                 Answer& answer) {
    std::vector<std::vector<std::int32_t>> forbiddenSets;
    std::vector<std::int32_t> forbiddenIn;
    const ExactStage stage =
        strategy == SolverStrategy::BranchAndBound ? ExactStage::BranchAndBound : ExactStage::Prover;
    for (int round = 0; round <= kRepairRounds && !stop.raised(); ++round) {
        SolverRound r = strategy == SolverStrategy::BranchAndBound || !kProverInChild
                            ? solveRound(strategy, volumes, p, forbiddenSets, forbiddenIn, stop)
                            : solveProverRoundInChild(volumes, p, forbiddenSets, forbiddenIn, stop);
        if (stop.raised()) return;
        if (r.infeasible) {
            // Only the unmodified model is a proof; with negative volumes the
            // solver's dropping of tiny coefficients could tighten a row.
            if (round == 0 && !p.negative) {
                ExactResult e;
                e.outcome = ExactOutcome::Impossible;
                e.reason.kind = ExactReasonKind::NoAssignment;
                e.reason.weighed = p.weighed();
                e.stage = stage;
                answer.offer(std::move(e));
            }
            return;
        }
        if (!r.containerOf) return;
        Order order;
        const std::vector<std::int32_t> failing =
            orderPlacement(volumes, weights, containers, *r.containerOf, order);
        if (failing.empty() && verifyPlacement(volumes, weights, containers, order)) {
            ExactResult e;
            e.outcome = ExactOutcome::Found;
            e.containerOf = std::move(*r.containerOf);
            e.placingOrder = std::move(order);
            e.stage = stage;
            answer.offer(std::move(e));
            return;
        }
        // Within the solver's tolerances but not in the program's sums: rule
        // out these sets in these containers and look again.
        for (std::int32_t c : failing) {
            forbiddenSets.push_back(order[size_t(c)]);
            forbiddenIn.push_back(c);
        }
    }
}

}  // namespace

ExactResult exactSearch(const std::vector<double>& volumes, const std::vector<ExactContainer>& containers,
                        std::stop_token cancel, const ExactOptions& options) {
    return exactSearch(volumes, Weights{}, containers, std::move(cancel), options);
}

ExactResult exactSearch(const std::vector<double>& volumes, const Weights& givenWeights,
                        const std::vector<ExactContainer>& containers, std::stop_token cancel,
                        const ExactOptions& options) {
    const auto finish = [&](ExactResult r) {
        if (cancel.stop_requested()) {
            ExactResult c;
            c.outcome = ExactOutcome::Cancelled;
            return c;
        }
        return r;
    };
    // Infinite or undefined numbers have no sound model; leave them to the
    // random attempts.
    if (!allUsable(volumes, givenWeights, containers) || cancel.stop_requested())
        return finish(ExactResult{});
    const Weights weights = weightsThatMatter(givenWeights, containers);

    const ExactLimits limits = exactLimits(volumes, weights, containers);
    if (std::optional<ExactReason> reason =
            options.bounds ? exactBoundsProof(volumes, containers, limits) : std::nullopt) {
        ExactResult result;
        result.outcome = ExactOutcome::Impossible;
        result.reason = *reason;
        result.stage = ExactStage::Bounds;
        return finish(result);
    }

    // From here on everything ends once the caller cancels, an answer is in
    // or the time limit has passed.
    engine::LinkedStop halt(cancel);
    SolverStop stop{halt.token(), std::nullopt};
    const auto begun = Clock::now();
    if (options.seconds > 0)
        stop.deadline = begun + std::chrono::duration_cast<Clock::duration>(
                                    std::chrono::duration<double>(options.seconds));
    // Waits until `until` (the deadline at the latest) or until woken.
    engine::Wakeup wakeup;
    const auto waitUntil = [&](std::uint64_t seen, Clock::time_point until) {
        if (stop.deadline) until = std::min(until, *stop.deadline);
        return wakeup.waitUntil(seen, until, halt.token());
    };
    if (options.finderDelay.count() > 0) {
        waitUntil(wakeup.count(), begun + options.finderDelay);
        if (stop.raised()) return finish(ExactResult{});
    }

    if (std::optional<Order> order =
            options.constructive ? constructive(volumes, weights, containers, limits, cancel) : std::nullopt;
        order && verifyPlacement(volumes, weights, containers, *order))
        return finish(foundResult(std::move(*order), ExactStage::Constructive, volumes.size()));
    if (cancel.stop_requested()) return finish(ExactResult{});
    // Tables whose every container must be exactly full with exactly its
    // count (countfill.h); weights there are left to the finder.
    if (options.constructive && weights.empty())
        if (std::optional<Order> order =
                fillExactCounts(volumes, containers, options.seed, Clock::now() + kExactCountTime, stop.stop);
            order && verifyPlacement(volumes, containers, *order))
            return finish(foundResult(std::move(*order), ExactStage::Constructive, volumes.size()));
    if (cancel.stop_requested()) return finish(ExactResult{});

    Answer answer(halt);
    // The finder on a thread of its own; it stops once anything has
    // answered, or when the solvers have given up.
    engine::LinkedStop finderStop(halt.token());
    std::atomic<bool> finderDone{false};
    // When the finder began to search (a clock count; 0 until then).
    std::atomic<Clock::rep> finderBegun{0};
    std::jthread finder;
    if (options.finder) {
        finder = engine::startThread(options.priority, [&](std::stop_token) {
            finderBegun.store(Clock::now().time_since_epoch().count(), std::memory_order_release);
            wakeup.notify();
            FinderOptions fo;
            fo.seed = options.seed;
            fo.stop = finderStop.token();
            FinderResult r = findAssignment(volumes, weights, containers, fo);
            // Checked again here: only an assignment in the program's own
            // arithmetic is ever handed on.
            if (r.found && verifyPlacement(volumes, weights, containers, r.placingOrder))
                answer.offer(foundResult(std::move(r.placingOrder), ExactStage::Finder, volumes.size()));
            finderDone.store(true, std::memory_order_release);
            wakeup.notify();
        });
    }
    const auto finderEnded = [&] { return !finder.joinable() || finderDone.load(std::memory_order_acquire); };
    // Waits until the finder has ended, a stop or `until`.
    const auto waitForFinder = [&](Clock::time_point until) {
        for (std::uint64_t seen = wakeup.count(); !stop.raised() && !finderEnded() && Clock::now() < until;)
            seen = waitUntil(seen, until);
    };

    // The solver joins only when the finder has not answered in its time
    // (or gave up without an answer), and only on tables whose model fits
    // in memory.
    const bool solvers = options.prover || options.branchAndBound;
    if (options.finder) waitForFinder(Clock::now() + options.solverDelay);
    std::optional<SolverTables> model;
    if (solvers && !stop.raised() && solverPairs(volumes, limits) <= kMaxPairs)
        model = solverTables(volumes, limits);
    if (model) {
        if (options.onSolving) options.onSolving();
        const auto solverBegun = Clock::now();
        const SolverTables& p = *model;
        std::jthread prover;
        if (options.prover && options.branchAndBound)
            prover = engine::startThread(options.priority, [&](std::stop_token) {
                runStrategy(SolverStrategy::Prover, volumes, weights, containers, p, stop, answer);
            });
        else if (options.prover)
            runStrategy(SolverStrategy::Prover, volumes, weights, containers, p, stop, answer);
        if (options.branchAndBound)
            runStrategy(SolverStrategy::BranchAndBound, volumes, weights, containers, p, stop, answer);
        if (prover.joinable()) prover.join();
        // The solver ended without an answer (it gave up): so does the
        // search, once the finder has had at least as long as the solver,
        // counted from its own start. A solver that gives up in milliseconds
        // must not end a finder that a busy machine has not yet let run.
        if (options.finder) {
            const auto solverTook = Clock::now() - solverBegun;
            for (std::uint64_t seen = wakeup.count();
                 !stop.raised() && !finderEnded() && finderBegun.load(std::memory_order_acquire) == 0;)
                seen = waitUntil(seen, Clock::time_point::max());
            waitForFinder(Clock::time_point(Clock::duration(finderBegun.load(std::memory_order_acquire))) +
                          solverTook);
        }
    } else {
        // No solver: the finder searches until it answers or the search is
        // stopped.
        waitForFinder(Clock::time_point::max());
    }
    finderStop.requestStop();
    if (finder.joinable()) finder.join();
    return finish(answer.taken().value_or(ExactResult{}));
}

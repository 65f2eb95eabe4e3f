#include "core/planning/exactsearch.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <CbcEventHandler.hpp>
#include <CbcModel.hpp>
#include <CbcSolver.hpp>
#include <ClpEventHandler.hpp>
#include <CoinPackedMatrix.hpp>
#include <OsiClpSolverInterface.hpp>
#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cmath>
#include <cstring>
#include <mutex>
#include <numeric>
#include <optional>
#include <string>
#include <thread>

#include "core/planning/fitfinder.h"

namespace {

using Order = PlacingOrder;

// Rounds of "this container's set does not fit in the program's arithmetic,
// try another" before giving up on an assignment the solver found.
constexpr int kRepairRounds = 5;
// Beyond this many load-container pairs the solver's memory grows into
// gigabytes (twice, with the prover's process); such tables get the bounds
// and the finder only.
constexpr size_t kMaxPairs = 250000;

// The solver's view of the tables: the bounds' limits and the pairs a model
// needs at all.
struct Prepared : ExactLimits {
    std::int32_t n = 0, m = 0;
    std::vector<std::vector<char>> allowed;  // [load][container]
};

Prepared prepare(const std::vector<double>& volumes, const ExactLimits& limits) {
    Prepared p;
    static_cast<ExactLimits&>(p) = limits;
    p.n = std::int32_t(volumes.size());
    p.m = std::int32_t(limits.widened.size());
    p.allowed.assign(size_t(p.n), std::vector<char>(size_t(p.m), 0));
    for (std::int32_t i = 0; i < p.n; ++i)
        for (std::int32_t c = 0; c < p.m; ++c)
            // With negative volumes elsewhere a large load might still share a
            // container with them; then only the count decides.
            p.allowed[size_t(i)][size_t(c)] =
                p.tightLimit[size_t(c)] > 0 && (p.negative || volumes[size_t(i)] <= p.widened[size_t(c)]);
    return p;
}

// Best fit by decreasing volume in the program's own arithmetic: every load
// goes to the container it leaves with the least room.
std::optional<Order> constructive(const std::vector<double>& volumes,
                                  const std::vector<ExactContainer>& containers, const ExactLimits& p,
                                  const std::atomic<bool>* cancel) {
    const std::int32_t n = std::int32_t(volumes.size()), m = std::int32_t(containers.size());
    std::vector<std::int32_t> loads(static_cast<size_t>(n));
    std::iota(loads.begin(), loads.end(), 0);
    std::stable_sort(loads.begin(), loads.end(),
                     [&](std::int32_t a, std::int32_t b) { return volumes[size_t(a)] > volumes[size_t(b)]; });
    std::vector<double> total(size_t(m), 0);
    Order order(static_cast<size_t>(m));
    for (std::int32_t b : loads) {
        if (cancel && cancel->load(std::memory_order_relaxed)) return std::nullopt;
        const double v = volumes[size_t(b)];
        std::int32_t best = -1;
        double bestRoom = 0;
        for (std::int32_t c = 0; c < m; ++c) {
            if (std::int32_t(order[size_t(c)].size()) >= p.limit[size_t(c)]) continue;
            const double limit = containers[size_t(c)].volumeLimit;
            if (!(limit >= total[size_t(c)] + v)) continue;
            const double room = limit - (v + total[size_t(c)]);
            if (best < 0 || room < bestRoom) {
                best = c;
                bestRoom = room;
            }
        }
        if (best < 0) return std::nullopt;
        total[size_t(best)] = v + total[size_t(best)];
        order[size_t(best)].push_back(b);
    }
    return order;
}

// Stops both solvers when the caller cancels or the other solver has answered.
// Both are polled often, so the time limit is a wall-clock deadline here
// rather than the solver's own limit, which counts processor time.
struct StopFlags {
    const std::atomic<bool>* cancel = nullptr;
    std::atomic<bool> answered{false};
    std::optional<std::chrono::steady_clock::time_point> deadline;
    bool raised() const {
        return answered.load(std::memory_order_relaxed) ||
               (cancel && cancel->load(std::memory_order_relaxed)) ||
               (deadline && std::chrono::steady_clock::now() >= *deadline);
    }
};

class NodeStop : public CbcEventHandler {
public:
    explicit NodeStop(const StopFlags* flags) : flags_(flags) {}
    CbcAction event(CbcEvent) override { return flags_->raised() ? stop : noAction; }
    CbcEventHandler* clone() const override { return new NodeStop(*this); }

private:
    const StopFlags* flags_;
};

class IterationStop : public ClpEventHandler {
public:
    explicit IterationStop(const StopFlags* flags) : flags_(flags) {}
    int event(Event e) override {
        if (e == endOfIteration && flags_->raised()) return 0;
        return -1;
    }
    ClpEventHandler* clone() const override { return new IterationStop(*this); }

private:
    const StopFlags* flags_;
};

// The model: x[i][c] = 1 when load i goes to container c, over allowed pairs.
struct Model {
    OsiClpSolverInterface solver;
    std::vector<std::pair<std::int32_t, std::int32_t>> columns;  // (load, container)
};

void buildModel(Model& model, const std::vector<double>& volumes, const Prepared& p,
                const std::vector<std::vector<std::int32_t>>& forbiddenSets,
                const std::vector<std::int32_t>& forbiddenIn) {
    double maxAbs = 0;
    for (double v : volumes) maxAbs = std::max(maxAbs, std::fabs(v));
    if (maxAbs == 0) maxAbs = 1;
    std::vector<std::vector<std::int32_t>> columnOf(size_t(p.n), std::vector<std::int32_t>(size_t(p.m), -1));
    for (std::int32_t i = 0; i < p.n; ++i)
        for (std::int32_t c = 0; c < p.m; ++c)
            if (p.allowed[size_t(i)][size_t(c)]) {
                columnOf[size_t(i)][size_t(c)] = std::int32_t(model.columns.size());
                model.columns.emplace_back(i, c);
            }
    const int cols = int(model.columns.size());
    CoinPackedMatrix matrix(false, 0, 0);
    matrix.setDimensions(0, cols);
    std::vector<double> rowLower, rowUpper;
    std::vector<int> index;
    std::vector<double> value;
    auto addRow = [&](double lo, double up) {
        matrix.appendRow(int(index.size()), index.data(), value.data());
        rowLower.push_back(lo);
        rowUpper.push_back(up);
        index.clear();
        value.clear();
    };
    for (std::int32_t i = 0; i < p.n; ++i) {
        for (std::int32_t c = 0; c < p.m; ++c)
            if (columnOf[size_t(i)][size_t(c)] >= 0) {
                index.push_back(columnOf[size_t(i)][size_t(c)]);
                value.push_back(1);
            }
        addRow(1, 1);
    }
    for (std::int32_t c = 0; c < p.m; ++c) {
        // Each volume row scaled to its own limit keeps the widening well above
        // the solver's absolute tolerances.
        const double w = p.widened[size_t(c)];
        const double scale = w > 0 ? 1 / w : 1 / maxAbs;
        for (std::int32_t i = 0; i < p.n; ++i)
            if (columnOf[size_t(i)][size_t(c)] >= 0 && volumes[size_t(i)] != 0) {
                index.push_back(columnOf[size_t(i)][size_t(c)]);
                value.push_back(volumes[size_t(i)] * scale);
            }
        addRow(-COIN_DBL_MAX, w * scale);
        for (std::int32_t i = 0; i < p.n; ++i)
            if (columnOf[size_t(i)][size_t(c)] >= 0) {
                index.push_back(columnOf[size_t(i)][size_t(c)]);
                value.push_back(1);
            }
        addRow(-COIN_DBL_MAX, p.tightLimit[size_t(c)]);
    }
    for (size_t s = 0; s < forbiddenSets.size(); ++s) {
        const std::int32_t c = forbiddenIn[s];
        for (std::int32_t i : forbiddenSets[s]) {
            index.push_back(columnOf[size_t(i)][size_t(c)]);
            value.push_back(1);
        }
        addRow(-COIN_DBL_MAX, double(forbiddenSets[s].size()) - 1);
    }
    std::vector<double> colLower(size_t(cols), 0), colUpper(size_t(cols), 1), objective(size_t(cols), 0);
    model.solver.loadProblem(matrix, colLower.data(), colUpper.data(), objective.data(), rowLower.data(),
                             rowUpper.data());
    for (int j = 0; j < cols; ++j) model.solver.setInteger(j);
    model.solver.messageHandler()->setLogLevel(0);
    model.solver.setHintParam(OsiDoReducePrint, true, OsiHintTry);
}

enum class Strategy { BranchAndBound, Prover };

struct RoundResult {
    bool infeasible = false;  // proven, without interruption
    std::optional<std::vector<std::int32_t>> containerOf;
};

RoundResult solveRound(Strategy strategy, const std::vector<double>& volumes, const Prepared& p,
                       const std::vector<std::vector<std::int32_t>>& forbiddenSets,
                       const std::vector<std::int32_t>& forbiddenIn, const StopFlags& flags) {
    Model m;
    buildModel(m, volumes, p, forbiddenSets, forbiddenIn);
    IterationStop iterationStop(&flags);
    m.solver.getModelPtr()->passInEventHandler(&iterationStop);
    CbcModel model(m.solver);
    NodeStop nodeStop(&flags);
    model.passInEventHandler(&nodeStop);
    model.setLogLevel(0);
    model.messageHandler()->setLogLevel(0);
    RoundResult out;
    if (flags.raised()) return out;
    if (strategy == Strategy::BranchAndBound) {
        model.branchAndBound();
    } else {
        CbcSolverUsefulData data;
        data.noPrinting_ = true;
        data.useSignalHandler_ = false;
        CbcMain0(model, data);
        model.passInEventHandler(&nodeStop);
        const char* argv[] = {"loadrix", "-log", "0", "-solve", "-quit"};
        CbcMain1(
            int(std::size(argv)), argv, model, [](CbcModel*, int) { return 0; }, data);
    }
    // Anything that happened after a stop may be an artefact of the stop.
    if (flags.raised()) return out;
    if (model.bestSolution() && model.getSolutionCount() > 0) {
        const double* x = model.bestSolution();
        std::vector<std::int32_t> containerOf(size_t(p.n), -1);
        bool whole = true;
        for (size_t j = 0; j < m.columns.size(); ++j)
            if (x[j] > 0.5) {
                auto& slot = containerOf[size_t(m.columns[j].first)];
                if (slot >= 0) whole = false;
                slot = m.columns[j].second;
            }
        if (whole && std::find(containerOf.begin(), containerOf.end(), -1) == containerOf.end())
            out.containerOf = std::move(containerOf);
    } else if (model.isProvenInfeasible()) {
        out.infeasible = true;
    }
    return out;
}

// A sanitizer's runtime is not safe to use in a child forked from a program
// with several threads (its allocator's locks may be held by another thread
// at the fork), so sanitizer builds run the prover here; it then answers a
// cancel only between its stages, which is slower but sound.
#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
constexpr bool kProverInChild = false;
#else
constexpr bool kProverInChild = true;
#endif

// The prover's preprocessing and cut rounds can run for a second without
// polling anything, and the solver driver keeps state of its own between
// calls. So the prover runs in a child process: killing it ends it at once.
RoundResult solveRoundInChild(const std::vector<double>& volumes, const Prepared& p,
                              const std::vector<std::vector<std::int32_t>>& forbiddenSets,
                              const std::vector<std::int32_t>& forbiddenIn, const StopFlags& flags) {
    RoundResult out;
    int fds[2];
    if (flags.raised() || ::pipe2(fds, O_CLOEXEC) != 0) return out;
    const pid_t parent = ::getpid();
    const pid_t pid = ::fork();
    if (pid < 0) {
        ::close(fds[0]);
        ::close(fds[1]);
        return out;
    }
    if (pid == 0) {
        // A prover must not outlive a program that crashed or was killed.
        ::prctl(PR_SET_PDEATHSIG, SIGKILL);
        if (::getppid() != parent) ::_exit(1);
        ::close(fds[0]);
        StopFlags none;
        none.deadline = flags.deadline;
        const RoundResult r = solveRound(Strategy::Prover, volumes, p, forbiddenSets, forbiddenIn, none);
        std::vector<std::int32_t> message;
        message.push_back(r.infeasible ? 1 : r.containerOf ? 2 : 0);
        if (r.containerOf) message.insert(message.end(), r.containerOf->begin(), r.containerOf->end());
        const char* data = reinterpret_cast<const char*>(message.data());
        size_t left = message.size() * sizeof(std::int32_t);
        while (left > 0) {
            const ssize_t w = ::write(fds[1], data, left);
            if (w < 0 && errno == EINTR) continue;
            if (w <= 0) break;
            data += w;
            left -= size_t(w);
        }
        ::_exit(0);
    }
    ::close(fds[1]);
    std::vector<char> bytes;
    bool killed = false;
    for (;;) {
        if (flags.raised()) {
            ::kill(pid, SIGKILL);
            killed = true;
            break;
        }
        pollfd pfd{fds[0], POLLIN, 0};
        const int ready = ::poll(&pfd, 1, 10);
        if (ready < 0 && errno != EINTR) break;
        if (ready <= 0) continue;
        char buffer[65536];
        const ssize_t got = ::read(fds[0], buffer, sizeof buffer);
        if (got < 0 && errno == EINTR) continue;
        if (got <= 0) break;
        bytes.insert(bytes.end(), buffer, buffer + got);
    }
    ::close(fds[0]);
    int status = 0;
    while (::waitpid(pid, &status, 0) < 0 && errno == EINTR) {
    }
    // Only a child that ended normally after writing its whole answer counts.
    if (killed || !WIFEXITED(status) || WEXITSTATUS(status) != 0 ||
        bytes.size() % sizeof(std::int32_t) != 0 || bytes.empty())
        return out;
    std::vector<std::int32_t> message(bytes.size() / sizeof(std::int32_t));
    std::memcpy(message.data(), bytes.data(), bytes.size());
    if (message[0] == 1 && message.size() == 1) {
        out.infeasible = true;
    } else if (message[0] == 2 && message.size() == size_t(p.n) + 1) {
        std::vector<std::int32_t> containerOf(message.begin() + 1, message.end());
        for (std::int32_t c : containerOf)
            if (c < 0 || c >= p.m) return out;
        out.containerOf = std::move(containerOf);
    }
    return out;
}

// Puts each container's loads into an order that passes the program's fit
// test; returns the containers for which none of the tried orders does.
std::vector<std::int32_t> orderPlacement(const std::vector<double>& volumes,
                                         const std::vector<ExactContainer>& containers,
                                         const std::vector<std::int32_t>& containerOf, Order& order) {
    order.assign(containers.size(), {});
    for (size_t i = 0; i < containerOf.size(); ++i) order[size_t(containerOf[i])].push_back(std::int32_t(i));
    std::vector<std::int32_t> failing;
    for (size_t c = 0; c < containers.size(); ++c) {
        auto& o = order[c];
        const double limit = containers[c].volumeLimit;
        if (std::int32_t(o.size()) > std::max<std::int32_t>(0, containers[c].loadLimit)) {
            failing.push_back(std::int32_t(c));
            continue;
        }
        if (orderToFit(volumes, limit, o)) continue;
        failing.push_back(std::int32_t(c));
    }
    return failing;
}

// The shared answer of the two solver threads: the first decisive one wins.
struct Answer {
    std::mutex mutex;
    bool decided = false;
    ExactResult result;
    void offer(ExactResult r, StopFlags& flags) {
        std::lock_guard<std::mutex> lock(mutex);
        if (decided) return;
        decided = true;
        result = std::move(r);
        flags.answered.store(true);
    }
};

void runStrategy(Strategy strategy, const std::vector<double>& volumes,
                 const std::vector<ExactContainer>& containers, const Prepared& p, StopFlags& flags,
                 Answer& answer) {
    std::vector<std::vector<std::int32_t>> forbiddenSets;
    std::vector<std::int32_t> forbiddenIn;
    const ExactStage stage =
        strategy == Strategy::BranchAndBound ? ExactStage::BranchAndBound : ExactStage::Prover;
    for (int round = 0; round <= kRepairRounds && !flags.raised(); ++round) {
        RoundResult r = strategy == Strategy::BranchAndBound || !kProverInChild
                            ? solveRound(strategy, volumes, p, forbiddenSets, forbiddenIn, flags)
                            : solveRoundInChild(volumes, p, forbiddenSets, forbiddenIn, flags);
        if (flags.raised()) return;
        if (r.infeasible) {
            // Only the unmodified model is a proof; with negative volumes the
            // solver's dropping of tiny coefficients could tighten a row.
            if (round == 0 && !p.negative) {
                ExactResult e;
                e.outcome = ExactOutcome::Impossible;
                e.reason.kind = ExactReasonKind::NoAssignment;
                e.stage = stage;
                answer.offer(std::move(e), flags);
            }
            return;
        }
        if (!r.containerOf) return;
        Order order;
        const std::vector<std::int32_t> failing = orderPlacement(volumes, containers, *r.containerOf, order);
        if (failing.empty() && verifyPlacement(volumes, containers, order)) {
            ExactResult e;
            e.outcome = ExactOutcome::Found;
            e.containerOf = std::move(*r.containerOf);
            e.placingOrder = std::move(order);
            e.stage = stage;
            answer.offer(std::move(e), flags);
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

namespace {

// Waits until `until` or until stop() is true; true when stopped first.
template <typename Stop>
bool waitUntil(std::chrono::steady_clock::time_point until, Stop stop) {
    while (!stop()) {
        const auto now = std::chrono::steady_clock::now();
        if (now >= until) return false;
        std::this_thread::sleep_for(
            std::min<std::chrono::steady_clock::duration>(until - now, std::chrono::milliseconds(1)));
    }
    return true;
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

}  // namespace

ExactResult exactSearch(const std::vector<double>& volumes, const std::vector<ExactContainer>& containers,
                        const std::atomic<bool>* cancel, const ExactOptions& options) {
    ExactResult result;
    auto cancelled = [&] { return cancel && cancel->load(); };
    auto finish = [&](ExactResult r) {
        if (cancelled()) {
            ExactResult c;
            c.outcome = ExactOutcome::Cancelled;
            return c;
        }
        return r;
    };
    // Infinite or undefined numbers have no sound model; leave them to the
    // random attempts.
    for (double v : volumes)
        if (!std::isfinite(v)) return finish(result);
    for (const ExactContainer& c : containers)
        if (!std::isfinite(c.volumeLimit)) return finish(result);
    if (cancelled()) return finish(result);

    const ExactLimits limits = exactLimits(volumes, containers);
    if (std::optional<ExactReason> reason =
            options.bounds ? exactBoundsProof(volumes, containers, limits) : std::nullopt) {
        result.outcome = ExactOutcome::Impossible;
        result.reason = *reason;
        result.stage = ExactStage::Bounds;
        return finish(result);
    }

    StopFlags flags;
    flags.cancel = cancel;
    const auto begun = std::chrono::steady_clock::now();
    if (options.seconds > 0)
        flags.deadline = begun + std::chrono::duration_cast<std::chrono::steady_clock::duration>(
                                     std::chrono::duration<double>(options.seconds));
    if (options.finderDelay.count() > 0 &&
        waitUntil(begun + options.finderDelay, [&] { return flags.raised(); }))
        return finish(result);

    if (std::optional<Order> order =
            options.constructive ? constructive(volumes, containers, limits, cancel) : std::nullopt;
        order && verifyPlacement(volumes, containers, *order))
        return finish(foundResult(std::move(*order), ExactStage::Constructive, volumes.size()));
    if (cancelled()) return finish(result);

    Answer answer;
    // The finder on a thread of its own; it stops once anything has answered.
    std::atomic<bool> finderStop{false}, finderDone{false};
    std::thread finder;
    if (options.finder) {
        finder = std::thread([&] {
            if (options.lowPriority) setpriority(PRIO_PROCESS, id_t(gettid()), 19);
            FinderOptions fo;
            fo.seed = options.seed;
            fo.stopFlags = {cancel, &finderStop, &flags.answered};
            FinderResult r = findAssignment(volumes, containers, fo);
            // Checked again here: only an assignment in the program's own
            // arithmetic is ever handed on.
            if (r.found && verifyPlacement(volumes, containers, r.placingOrder))
                answer.offer(foundResult(std::move(r.placingOrder), ExactStage::Finder, volumes.size()),
                             flags);
            finderDone.store(true, std::memory_order_release);
        });
    }
    auto endFinder = [&] {
        if (!finder.joinable()) return;
        finderStop.store(true);
        finder.join();
    };
    auto finderEnded = [&] { return !finder.joinable() || finderDone.load(std::memory_order_acquire); };

    // The solver joins only when the finder has not answered in its time,
    // and only on tables whose model fits in memory.
    const bool solvers = options.prover || options.branchAndBound;
    const bool waited = !options.finder ||
                        !waitUntil(std::chrono::steady_clock::now() + options.solverDelay,
                                   [&] { return flags.raised() || finderEnded(); }) ||
                        !flags.raised();  // the finder gave up without an answer
    std::optional<Prepared> model;
    if (solvers && waited && !flags.raised()) {
        size_t pairs = 0;
        for (std::int32_t c = 0; c < std::int32_t(containers.size()); ++c)
            if (limits.tightLimit[size_t(c)] > 0)
                for (double v : volumes) pairs += limits.negative || v <= limits.widened[size_t(c)];
        if (pairs <= kMaxPairs) model = prepare(volumes, limits);
    }
    if (model) {
        if (options.onSolving) options.onSolving();
        const Prepared& p = *model;
        std::thread prover;
        if (options.prover && options.branchAndBound)
            prover =
                std::thread([&] { runStrategy(Strategy::Prover, volumes, containers, p, flags, answer); });
        else if (options.prover)
            runStrategy(Strategy::Prover, volumes, containers, p, flags, answer);
        if (options.branchAndBound)
            runStrategy(Strategy::BranchAndBound, volumes, containers, p, flags, answer);
        if (prover.joinable()) prover.join();
        // The solver ended without an answer (it gave up): so does the search.
    } else {
        // No solver: the finder searches until it answers or the search is
        // stopped.
        waitUntil(std::chrono::steady_clock::time_point::max(),
                  [&] { return flags.raised() || finderEnded(); });
    }
    endFinder();
    std::lock_guard<std::mutex> lock(answer.mutex);
    return finish(answer.decided ? answer.result : result);
}

QString exactReasonFormat(ExactReasonKind kind) {
    switch (kind) {
        case ExactReasonKind::LoadTooLarge:
            return QStringLiteral(
                "The load %s (volume %s) is larger than the volume limit of every container "
                "that can still take a load.");
        case ExactReasonKind::TooManyLoads:
            return QStringLiteral(
                "Within their volume limits the containers can take only %s of the %s loads.");
        case ExactReasonKind::TooMuchVolume:
            return QStringLiteral(
                "The total volume of the loads (%s) is larger than the total volume limit "
                "of the containers that can take a load (%s).");
        case ExactReasonKind::NoAssignment:
        case ExactReasonKind::None:
            break;
    }
    return QStringLiteral("No assignment of all loads to the containers exists within both limits.");
}

QString exactReasonText(const ExactReason& reason, const QString& loadName, const plat::FormatSettings& fs,
                        const std::function<QString(const QString&)>& translate) {
    QString text = translate(exactReasonFormat(reason.kind));
    switch (reason.kind) {
        case ExactReasonKind::LoadTooLarge:
            text = plat::formatS(text, loadName);
            text = plat::formatS(text, plat::floatToStr(reason.volume, fs));
            break;
        case ExactReasonKind::TooManyLoads:
            text = plat::formatS(text, QString::number(reason.capacity));
            text = plat::formatS(text, QString::number(reason.loads));
            break;
        case ExactReasonKind::TooMuchVolume:
            text = plat::formatS(text, plat::floatToStr(reason.volume, fs));
            text = plat::formatS(text, plat::floatToStr(reason.limit, fs));
            break;
        case ExactReasonKind::NoAssignment:
        case ExactReasonKind::None:
            break;
    }
    return text;
}

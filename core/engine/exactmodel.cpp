/*
 * Builds a 0-1 integer program that places loads into containers and solves it with CBC, either by
 * plain branch and bound or through the CBC standalone driver. solverTables copies the limits and
 * marks each allowed (load, container) pair. buildModel makes one binary column per allowed pair,
 * with a row for each load's single placement, rows for each container's volume, count and
 * optional weight limits, and a row for each forbidden set. solveRound runs the solver with two
 * event handlers that stop it once the shared SolverStop is raised, then turns the best solution
 * back into a container per load.
 */
#include "core/engine/exactmodel.h"

#include <CbcEventHandler.hpp>
#include <CbcModel.hpp>
#include <CbcSolver.hpp>
#include <ClpEventHandler.hpp>
#include <CoinPackedMatrix.hpp>
#include <OsiClpSolverInterface.hpp>
#include <algorithm>
#include <cmath>

// The ExactLimits base of the tables is assigned whole. The sizes and the n by m allowed matrix
// then follow from it, with m taken from the number of widened limits.
SolverTables solverTables(const std::vector<double>& volumes, const ExactLimits& limits) {
    SolverTables p;
    static_cast<ExactLimits&>(p) = limits;
    p.n = std::int32_t(volumes.size());
    p.m = std::int32_t(limits.widened.size());
    p.allowed.assign(size_t(p.n), std::vector<char>(size_t(p.m), 0));
    for (std::int32_t i = 0; i < p.n; ++i)
        for (std::int32_t c = 0; c < p.m; ++c)
            // With negative volumes elsewhere a large load might still share a
            // container with them; then only the count decides.
            p.allowed[size_t(i)][size_t(c)] = p.mayTake(c, i, volumes[size_t(i)]);
    return p;
}

// Counts the pairs that would become columns, using the same test as solverTables, without
// building the matrix. Containers with a tightened limit of 0 are skipped up front, and mayTake
// would reject them anyway.
std::size_t solverPairs(const std::vector<double>& volumes, const ExactLimits& limits) {
    std::size_t pairs = 0;
    for (size_t c = 0; c < limits.widened.size(); ++c)
        if (limits.tightLimit[c] > 0)
            for (size_t i = 0; i < volumes.size(); ++i)
                pairs += limits.mayTake(std::int32_t(c), std::int32_t(i), volumes[i]);
    return pairs;
}

namespace {

// CBC asks this handler at each of its events, and it answers stop once the flags are raised, so
// branch and bound ends at its next event.
class NodeStop : public CbcEventHandler {
public:
    explicit NodeStop(const SolverStop* flags) : flags_(flags) {}
    CbcAction event(CbcEvent) override { return flags_->raised() ? stop : noAction; }
    // Copies share the same flags pointer, so the SolverStop must outlive the solve.
    CbcEventHandler* clone() const override { return new NodeStop(*this); }

private:
    const SolverStop* flags_;
};

class IterationStop : public ClpEventHandler {
public:
    explicit IterationStop(const SolverStop* flags) : flags_(flags) {}
    // In CLP a return of -1 means carry on. Returning 0 at the end of an iteration ends the
    // simplex run once the flags are raised.
    int event(Event e) override {
        if (e == endOfIteration && flags_->raised()) return 0;
        return -1;
    }
    ClpEventHandler* clone() const override { return new IterationStop(*this); }

private:
    const SolverStop* flags_;
};

// The model: x[i][c] = 1 when load i goes to container c, over allowed pairs.
struct Model {
    OsiClpSolverInterface solver;
    std::vector<std::pair<std::int32_t, std::int32_t>> columns;  // (load, container)
};

void buildModel(Model& model, const std::vector<double>& volumes, const SolverTables& p,
                const std::vector<std::vector<std::int32_t>>& forbiddenSets,
                const std::vector<std::int32_t>& forbiddenIn) {
    // The largest absolute volume scales the volume rows of containers whose held volume is 0 or
    // less. It falls back to 1 when every volume is 0, so the scale stays finite.
    double maxAbs = 0;
    for (double v : volumes) maxAbs = std::max(maxAbs, std::fabs(v));
    if (maxAbs == 0) maxAbs = 1;
    // columnOf maps each allowed (load, container) pair to its column and holds -1 elsewhere, so
    // the rows below leave out pairs that are not allowed.
    std::vector<std::vector<std::int32_t>> columnOf(size_t(p.n), std::vector<std::int32_t>(size_t(p.m), -1));
    for (std::int32_t i = 0; i < p.n; ++i)
        for (std::int32_t c = 0; c < p.m; ++c)
            if (p.allowed[size_t(i)][size_t(c)]) {
                columnOf[size_t(i)][size_t(c)] = std::int32_t(model.columns.size());
                model.columns.emplace_back(i, c);
            }
    const int cols = int(model.columns.size());
    // The matrix is row-ordered and starts empty with every column declared, and rows are appended
    // to it one at a time.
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
        // Each load goes into exactly one container, because both bounds of its row are 1. A load
        // with no allowed container gets an empty row with lower bound 1, which no solution can
        // meet.
        addRow(1, 1);
    }
    for (std::int32_t c = 0; c < p.m; ++c) {
        // Each volume row scaled to its own limit keeps the widening well above
        // the solver's absolute tolerances. The limit is what the container
        // can hold (the sums its loads reach, where less than its limit).
        const double w = p.held[size_t(c)];
        // For example, a held volume of 200 gives a scale of 0.005, so a load of 50 adds 0.25
        // against an upper bound of 1.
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
        // This row caps the number of loads in the container at its tightened load limit.
        addRow(-COIN_DBL_MAX, p.tightLimit[size_t(c)]);
        // The weight row, scaled the same way, where the container has a limit.
        if (p.weighed() && p.widenedWeight[size_t(c)] != INFINITY) {
            const double ww = p.widenedWeight[size_t(c)];
            // A weight limit of 0 keeps a scale of 1, since 1/0 would be infinite.
            const double wscale = ww > 0 ? 1 / ww : 1;
            for (std::int32_t i = 0; i < p.n; ++i)
                if (columnOf[size_t(i)][size_t(c)] >= 0 && p.weights[size_t(i)] != 0) {
                    index.push_back(columnOf[size_t(i)][size_t(c)]);
                    value.push_back(p.weights[size_t(i)] * wscale);
                }
            addRow(-COIN_DBL_MAX, ww * wscale);
        }
    }
    // The loads of forbidden set s may not all go into container forbiddenIn[s] together: at most
    // the set's size minus one may go there. For example, a set of 3 loads gives a row with upper
    // bound 2.
    for (size_t s = 0; s < forbiddenSets.size(); ++s) {
        const std::int32_t c = forbiddenIn[s];
        for (std::int32_t i : forbiddenSets[s]) {
            index.push_back(columnOf[size_t(i)][size_t(c)]);
            value.push_back(1);
        }
        addRow(-COIN_DBL_MAX, double(forbiddenSets[s].size()) - 1);
    }
    // A zero objective makes this a pure feasibility problem, so any integer solution answers it.
    std::vector<double> colLower(size_t(cols), 0), colUpper(size_t(cols), 1), objective(size_t(cols), 0);
    model.solver.loadProblem(matrix, colLower.data(), colUpper.data(), objective.data(), rowLower.data(),
                             rowUpper.data());
    for (int j = 0; j < cols; ++j) model.solver.setInteger(j);
    model.solver.messageHandler()->setLogLevel(0);
    model.solver.setHintParam(OsiDoReducePrint, true, OsiHintTry);
}

}  // namespace

SolverRound solveRound(SolverStrategy strategy, const std::vector<double>& volumes, const SolverTables& p,
                       const std::vector<std::vector<std::int32_t>>& forbiddenSets,
                       const std::vector<std::int32_t>& forbiddenIn, const SolverStop& flags) {
    Model m;
    buildModel(m, volumes, p, forbiddenSets, forbiddenIn);
    // The iteration handler stops CLP's LP solves and the node handler stops CBC's search, and
    // both read the same flags.
    IterationStop iterationStop(&flags);
    m.solver.getModelPtr()->passInEventHandler(&iterationStop);
    CbcModel model(m.solver);
    NodeStop nodeStop(&flags);
    model.passInEventHandler(&nodeStop);
    model.setLogLevel(0);
    model.messageHandler()->setLogLevel(0);
    SolverRound out;
    // This check comes after setup, so a stop raised while the model was built skips the solve.
    if (flags.raised()) return out;
    if (strategy == SolverStrategy::BranchAndBound) {
        model.branchAndBound();
    } else {
        CbcSolverUsefulData data;
        data.noPrinting_ = true;
        data.useSignalHandler_ = false;
        CbcMain0(model, data);
        // The node handler is passed in again after CbcMain0 has set up the driver on the model.
        model.passInEventHandler(&nodeStop);
        // The argument list runs the driver's default solve with logging off, and the first entry
        // fills the program-name slot.
        const char* argv[] = {"loadrix", "-log", "0", "-solve", "-quit"};
        CbcMain1(
            int(std::size(argv)), argv, model, [](CbcModel*, int) { return 0; }, data);
    }
    // Anything that happened after a stop may be an artefact of the stop.
    if (flags.raised()) return out;
    // x holds one value per column. A column above 0.5 places its load in that column's container.
    if (model.bestSolution() && model.getSolutionCount() > 0) {
        const double* x = model.bestSolution();
        std::vector<std::int32_t> containerOf(size_t(p.n), -1);
        bool whole = true;
        for (size_t j = 0; j < m.columns.size(); ++j)
            if (x[j] > 0.5) {
                auto& slot = containerOf[size_t(m.columns[j].first)];
                // A load placed twice, or left unplaced, makes the solution unusable, and the
                // round then gives no assignment.
                if (slot >= 0) whole = false;
                slot = m.columns[j].second;
            }
        if (whole && std::find(containerOf.begin(), containerOf.end(), -1) == containerOf.end())
            out.containerOf = std::move(containerOf);
    } else if (model.isProvenInfeasible()) {
        // Only a proven infeasibility sets this flag. A stopped or undecided run leaves both
        // fields empty.
        out.infeasible = true;
    }
    return out;
}

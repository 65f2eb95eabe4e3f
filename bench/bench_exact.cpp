// Benchmarks of the exact search on generated tables.
//
//   bench_exact [seeds] [solver seconds]   the table below; solver seconds 0: finder only
//   bench_exact cancel                      time from cancel to return on a 999 x 999 table
//                                           that the finder does not fill
//   bench_exact weights [seeds]             planted tables tight in volume and weight at once:
//                                           the whole exact search to a checked plan
//
// Planted tables: every container filled to (1 - spare) of its volume limit
// by its planted loads (volumes with three decimals, rounded down), load
// limits with a given number of spare loads, the loads shuffled. For each
// size and seed the same table goes to
//   - the bounds alone,
//   - the exact search without the solver (bounds, best fit, the finder),
//   - the general solver alone: the solver driver with preprocessing and
//     cuts, as the prover runs it, under the given time limit.
// Then the proofs: tables no assignment fits, through the whole search.
// Every assignment is checked in the program's own arithmetic.
#include <QElapsedTimer>
#include <algorithm>
#include <atomic>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <random>
#include <string>
#include <thread>
#include <vector>

#include "core/engine/exactsearch.h"
#include "core/engine/fitfinder.h"
#include "support/plantedtable.h"

namespace {

struct Table {
    std::string name;
    std::vector<double> volumes;
    std::vector<ExactContainer> containers;
    std::vector<double> weights;  // empty: volume and count only
};

// A planted table (see plantTable) as the exact search takes it.
Table planted(int loads, int containers, double spare, int extra, std::uint64_t seed) {
    const PlantedTable p = plantTable(loads, containers, spare, extra, seed);
    Table t;
    t.volumes = p.volumes;
    for (size_t c = 0; c < p.limits.size(); ++c) {
        ExactContainer k;
        k.volumeLimit = p.limits[c];
        k.loadLimit = p.loadLimits[c];
        t.containers.push_back(k);
    }
    return t;
}

double median(std::vector<double> v) {
    if (v.empty()) return NAN;
    std::sort(v.begin(), v.end());
    return v.size() % 2 ? v[v.size() / 2] : (v[v.size() / 2 - 1] + v[v.size() / 2]) / 2;
}
double worst(const std::vector<double>& v) {
    return v.empty() ? NAN : *std::max_element(v.begin(), v.end());
}

const char* stageName(ExactStage s) {
    switch (s) {
        case ExactStage::Bounds:
            return "bounds";
        case ExactStage::Constructive:
            return "best fit";
        case ExactStage::Finder:
            return "finder";
        case ExactStage::BranchAndBound:
            return "branch and bound";
        case ExactStage::Prover:
            return "solver driver";
        case ExactStage::None:
            break;
    }
    return "-";
}

struct Timed {
    ExactResult result;
    double ms = 0;
};

Timed timedSearch(const Table& t, const ExactOptions& options) {
    QElapsedTimer timer;
    timer.start();
    Timed out;
    out.result = exactSearch(t.volumes, t.weights, t.containers, {}, options);
    out.ms = double(timer.nsecsElapsed()) / 1e6;
    if (out.result.outcome == ExactOutcome::Found &&
        !verifyPlacement(t.volumes, t.weights, t.containers, out.result.placingOrder)) {
        std::printf("!! %s: an assignment that fails the program's arithmetic\n", t.name.c_str());
        std::exit(1);
    }
    return out;
}

struct Size {
    const char* name;
    int loads, containers;
    double spare;
    int extra;
};

void planted(int seeds, double solverSeconds) {
    const Size sizes[] = {
        {"200 x 10, 1 % spare", 200, 10, 0.01, 2},
        {"500 x 20, 0.5 % spare", 500, 20, 0.005, 2},
        {"999 x 40, 0.2 % spare", 999, 40, 0.002, 2},
        {"999 x 100, 0.3 %, 1 spare load", 999, 100, 0.003, 1},
        {"999 x 999, 0.1 %, limit = planted", 999, 999, 0.001, -1},
    };
    std::printf("planted tables, %d seeds each; times in ms (median / worst); solver limit %.0f s\n\n", seeds,
                solverSeconds);
    std::printf("%-34s | %9s | %17s %5s | %19s %5s | %8s\n", "table", "bounds", "finder", "found", "solver",
                "found", "ratio");
    std::printf("%s\n", std::string(113, '-').c_str());
    for (const Size& s : sizes) {
        std::vector<double> boundsMs, finderMs, solverMs;
        int finderFound = 0, solverFound = 0, solverRuns = 0;
        std::vector<std::string> stages;
        for (int seed = 1; seed <= seeds; ++seed) {
            const Table t = planted(s.loads, s.containers, s.spare, s.extra, std::uint64_t(seed));
            QElapsedTimer timer;
            timer.start();
            const bool proved = exactBoundsProof(t.volumes, t.containers).has_value();
            boundsMs.push_back(double(timer.nsecsElapsed()) / 1e6);
            if (proved)
                std::printf("!! %s seed %d: the bounds call a planted table impossible\n", s.name, seed);

            ExactOptions finderOnly;
            finderOnly.prover = false;
            finderOnly.seed = std::uint64_t(seed);
            finderOnly.seconds = 60;
            const Timed f = timedSearch(t, finderOnly);
            finderMs.push_back(f.ms);
            if (f.result.outcome == ExactOutcome::Found) ++finderFound;
            if (f.result.outcome == ExactOutcome::Impossible)
                std::printf("!! %s seed %d: a planted table called impossible\n", s.name, seed);

            if (solverSeconds > 0 && s.extra >= 0) {
                ExactOptions solverOnly;
                solverOnly.constructive = false;
                solverOnly.finder = false;
                solverOnly.prover = true;
                solverOnly.solverDelay = std::chrono::milliseconds(0);
                solverOnly.seconds = solverSeconds;
                const Timed g = timedSearch(t, solverOnly);
                ++solverRuns;
                if (g.result.outcome == ExactOutcome::Found) {
                    ++solverFound;
                    solverMs.push_back(g.ms);
                }
            }
        }
        char solver[64] = "not run", ratio[32] = "-";
        if (solverRuns > 0 && !solverMs.empty()) {
            std::snprintf(solver, sizeof solver, "%8.1f / %8.1f", median(solverMs), worst(solverMs));
            std::snprintf(ratio, sizeof ratio, "%.5f", median(finderMs) / median(solverMs));
        } else if (solverRuns > 0) {
            std::snprintf(solver, sizeof solver, "none in %.0f s", solverSeconds);
        } else if (s.extra < 0) {
            std::snprintf(solver, sizeof solver, "too large for it");
        }
        std::printf("%-34s | %9.3f | %7.1f / %7.1f %3d/%d | %19s %3d/%d | %8s\n", s.name, median(boundsMs),
                    median(finderMs), worst(finderMs), finderFound, seeds, solver, solverFound, solverRuns,
                    ratio);
        std::fflush(stdout);
    }
}

// Planted tables tight in volume and in weight (see plantWeightTable): the
// whole exact search as a calculation runs it, to a plan checked against all
// three limits.
void plantedWithWeights(int seeds) {
    const Size sizes[] = {
        {"200 x 10, 1 % spare in both", 200, 10, 0.01, 2},
        {"500 x 20, 0.5 % spare in both", 500, 20, 0.005, 2},
        {"999 x 40, 0.2 % spare in both", 999, 40, 0.002, 2},
        {"999 x 100, 0.3 %, 1 spare load", 999, 100, 0.003, 1},
    };
    std::printf("planted tables tight in volume and weight, %d seeds each; ms to a checked plan\n\n", seeds);
    std::printf("%-34s | %9s | %17s %5s | %s\n", "table", "bounds", "median / worst", "found", "by");
    std::printf("%s\n", std::string(90, '-').c_str());
    for (const Size& s : sizes) {
        std::vector<double> boundsMs, searchMs;
        int found = 0;
        std::string by;
        for (int seed = 1; seed <= seeds; ++seed) {
            const PlantedTable p =
                plantWeightTable(s.loads, s.containers, s.spare, s.spare, s.extra, std::uint64_t(seed));
            Table t;
            t.name = s.name;
            t.volumes = p.volumes;
            t.weights = p.weights;
            for (size_t c = 0; c < p.limits.size(); ++c)
                t.containers.push_back({p.limits[c], p.loadLimits[c], p.weightLimits[c]});
            QElapsedTimer timer;
            timer.start();
            if (exactBoundsProof(t.volumes, t.weights, t.containers))
                std::printf("!! %s seed %d: the bounds call a planted table impossible\n", s.name, seed);
            boundsMs.push_back(double(timer.nsecsElapsed()) / 1e6);
            ExactOptions options;
            options.seed = std::uint64_t(seed);
            options.seconds = 60;
            const Timed r = timedSearch(t, options);
            searchMs.push_back(r.ms);
            if (r.result.outcome == ExactOutcome::Found) ++found;
            if (r.result.outcome == ExactOutcome::Impossible)
                std::printf("!! %s seed %d: a planted table called impossible\n", s.name, seed);
            if (by.find(stageName(r.result.stage)) == std::string::npos)
                by += std::string(by.empty() ? "" : ", ") + stageName(r.result.stage);
        }
        std::printf("%-34s | %9.3f | %7.1f / %7.1f %3d/%d | %s\n", s.name, median(boundsMs), median(searchMs),
                    worst(searchMs), found, seeds, by.c_str());
        std::fflush(stdout);
    }
}

Table pigeonhole() {
    Table t;
    t.name = "25 x 334 into 12 x 1000";
    t.volumes.assign(25, 334);
    t.containers.assign(12, ExactContainer{1000, 3});
    return t;
}

// Three containers of 100 that must take twelve loads each: 36 loads, four
// of 46 and 32 of 1. Count and volume each suffice; but a container with
// two loads of 46 holds ten more loads of at least 1 too: 102.
Table countAndVolume() {
    Table t;
    t.name = "36 into 3: count and volume";
    t.volumes.assign(4, 46);
    t.volumes.insert(t.volumes.end(), 32, 1);
    t.containers.assign(3, ExactContainer{100, 12});
    return t;
}

// Four loads of 30 into three containers of 50 (three loads each), with
// small loads to fill the count: no threshold count shows it without the
// pairs of 30s, so the bounds do, and the solver driver does too.
Table fourThirties(int containers) {
    Table t;
    t.name =
        std::to_string(3 * containers) + " into " + std::to_string(containers) + ": a large load too many";
    t.volumes.assign(size_t(containers) + 1, 30);
    t.volumes.insert(t.volumes.end(), size_t(2 * containers - 1), 1);
    t.containers.assign(size_t(containers), ExactContainer{50, 3});
    return t;
}

void proofs(int runs, double solverSeconds) {
    std::printf("\nproofs, %d runs each; ms (median / worst)\n\n", runs);
    std::printf("%-34s | %19s %-8s | %24s\n", "table", "whole search", "by", "solver driver, no bounds");
    std::printf("%s\n", std::string(90, '-').c_str());
    for (const Table& t : {pigeonhole(), countAndVolume(), fourThirties(10)}) {
        std::vector<double> whole, solver;
        ExactStage stage = ExactStage::None;
        bool allImpossible = true;
        for (int i = 0; i < runs; ++i) {
            const Timed w = timedSearch(t, ExactOptions{});
            whole.push_back(w.ms);
            stage = w.result.stage;
            allImpossible = allImpossible && w.result.outcome == ExactOutcome::Impossible;
            if (solverSeconds > 0) {
                ExactOptions solverOnly;
                solverOnly.constructive = false;
                solverOnly.finder = false;
                solverOnly.solverDelay = std::chrono::milliseconds(0);
                solverOnly.seconds = solverSeconds;
                // Without the bounds, which come first in every search: the
                // driver's own time over the same model.
                solverOnly.bounds = false;
                const Timed g = timedSearch(t, solverOnly);
                if (g.result.stage == ExactStage::Prover) solver.push_back(g.ms);
            }
        }
        char solverText[64] = "no proof";
        if (!solver.empty())
            std::snprintf(solverText, sizeof solverText, "%8.2f / %8.2f", median(solver), worst(solver));
        std::printf("%-34s | %8.3f / %8.3f %-8s | %24s%s\n", t.name.c_str(), median(whole), worst(whole),
                    stageName(stage), solverText, allImpossible ? "" : "  NOT PROVED");
        std::fflush(stdout);
    }
}

// Time from setting the cancel flag to the search's return, on the 999 x 999
// table the finder may never fill.
void cancelLatency() {
    // At exactly its limits: the finder searches on until cancelled.
    const Table t = planted(999, 999, 0.0, -1, 1);
    std::printf("cancel on 999 x 999, no spare volume, limit = planted\n");
    for (double after : {0.01, 0.1, 0.5, 2.0}) {
        std::stop_source cancel;
        std::atomic<qint64> returnedAt{-1};
        ExactResult r;
        QElapsedTimer timer;
        timer.start();
        std::thread search([&] {
            r = exactSearch(t.volumes, t.containers, cancel.get_token());
            returnedAt = timer.nsecsElapsed();
        });
        while (timer.nsecsElapsed() < qint64(after * 1e9) && returnedAt < 0)
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        const qint64 setAt = timer.nsecsElapsed();
        cancel.request_stop();
        search.join();
        if (returnedAt < setAt)
            std::printf("  cancel after %.2f s: the search had already ended (%s)\n", after,
                        r.outcome == ExactOutcome::Found ? "found" : "no answer");
        else
            std::printf("  cancel after %.2f s: returned %.2f ms later\n", after,
                        double(returnedAt - setAt) / 1e6);
        std::fflush(stdout);
    }
}

}  // namespace

int main(int argc, char** argv) {
    if (argc > 1 && std::strcmp(argv[1], "cancel") == 0) {
        cancelLatency();
        return 0;
    }
    if (argc > 1 && std::strcmp(argv[1], "weights") == 0) {
        plantedWithWeights(argc > 2 ? std::max(1, std::atoi(argv[2])) : 5);
        return 0;
    }
    const int seeds = argc > 1 ? std::max(1, std::atoi(argv[1])) : 5;
    const double solverSeconds = argc > 2 ? std::atof(argv[2]) : 30;
    planted(seeds, solverSeconds);
    proofs(seeds, solverSeconds);
    return 0;
}

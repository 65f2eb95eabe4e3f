// Benchmarks of the exact search on generated tables.
//
//   bench_exact [runs] [mode] [seconds]  mode: both (default), finder, prover;
//                                         seconds: time limit per table
//   bench_exact cancel [mode]             time from cancel to return
//
// Tables with a planted assignment (every container filled to a share of its
// volume limit, loads shuffled), a pigeonhole case and a case impossible only
// through count and volume together. Prints median and worst wall time per
// table and what answered.
#include <QElapsedTimer>
#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <random>
#include <string>
#include <thread>
#include <vector>

#include "core/planning/exactsearch.h"

namespace {

struct Table {
    std::string name;
    std::vector<double> volumes;
    std::vector<ExactContainer> containers;
};

// loads x containers, the loads filling (1 - spare) of each volume limit in
// the planted assignment; load limits leave two loads of room. Volumes have
// three decimals, as typed, rounded down so the planted sums stay within.
Table planted(int loads, int containers, double spare, std::uint64_t seed) {
    std::mt19937_64 gen(seed);
    std::uniform_real_distribution<double> limitDist(900, 1100), weightDist(0.5, 1.5);
    Table t;
    t.name = std::to_string(loads) + "x" + std::to_string(containers) + " spare " +
             std::to_string(spare * 100) + "% seed " + std::to_string(seed);
    for (int c = 0; c < containers; ++c) {
        const int count = loads / containers + (c < loads % containers ? 1 : 0);
        ExactContainer k;
        k.volumeLimit = std::round(limitDist(gen));
        k.loadLimit = count + 2;
        t.containers.push_back(k);
        std::vector<double> w(static_cast<size_t>(count));
        double sum = 0;
        for (double& x : w) sum += (x = weightDist(gen));
        for (double x : w)
            t.volumes.push_back(std::floor(x / sum * k.volumeLimit * (1 - spare) * 1000) / 1000);
    }
    std::shuffle(t.volumes.begin(), t.volumes.end(), gen);
    return t;
}

Table pigeonhole() {
    Table t;
    t.name = "pigeonhole 15 x 51 into 10 x 100 (3 each)";
    t.volumes.assign(15, 51);
    t.containers.assign(10, ExactContainer{100, 3});
    return t;
}

// Volume and count each suffice alone (three loads per container, 32 C + 29
// of 50 C volume), but one large load more than containers: some container
// gets two of them and is over its volume limit.
Table countAndVolume(int containers) {
    Table t;
    t.name = "count and volume, " + std::to_string(containers) + " containers";
    t.volumes.assign(size_t(containers) + 1, 30);
    t.volumes.insert(t.volumes.end(), size_t(2 * containers - 1), 1);
    t.containers.assign(size_t(containers), ExactContainer{50, 3});
    return t;
}

const char* outcomeName(ExactOutcome o) {
    switch (o) {
        case ExactOutcome::Found:
            return "found";
        case ExactOutcome::Impossible:
            return "impossible";
        case ExactOutcome::Cancelled:
            return "cancelled";
        case ExactOutcome::Unknown:
            break;
    }
    return "unknown";
}

const char* stageName(ExactStage s) {
    switch (s) {
        case ExactStage::Bounds:
            return "bounds";
        case ExactStage::Constructive:
            return "constructive";
        case ExactStage::Finder:
            return "finder";
        case ExactStage::Prover:
            return "prover";
        case ExactStage::None:
            break;
    }
    return "-";
}

void run(const std::vector<Table>& tables, const ExactOptions& options) {
    for (const Table& t : tables) {
        QElapsedTimer timer;
        timer.start();
        const ExactResult r = exactSearch(t.volumes, t.containers, nullptr, options);
        const double s = double(timer.nsecsElapsed()) / 1e9;
        const bool ok =
            r.outcome != ExactOutcome::Found || verifyPlacement(t.volumes, t.containers, r.placingOrder);
        std::printf("%-48s %8.3f s  %-10s %-12s%s\n", t.name.c_str(), s, outcomeName(r.outcome),
                    stageName(r.stage), ok ? "" : "  NOT VERIFIED");
        std::fflush(stdout);
    }
}

// Time from setting the cancel flag to the search's return, the flag set at
// several moments of a long search.
void cancelLatency(const Table& t, const ExactOptions& options) {
    for (double after : {0.05, 0.2, 0.5, 1.0, 2.0, 4.0}) {
        std::atomic<bool> cancel{false};
        std::atomic<qint64> returnedAt{-1};
        QElapsedTimer timer;
        timer.start();
        std::thread search([&] {
            exactSearch(t.volumes, t.containers, &cancel, options);
            returnedAt = timer.nsecsElapsed();
        });
        while (timer.nsecsElapsed() < qint64(after * 1e9) && returnedAt < 0)
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        const qint64 setAt = timer.nsecsElapsed();
        cancel = true;
        search.join();
        if (returnedAt < setAt)
            std::printf("cancel after %.2f s: search had already ended\n", after);
        else
            std::printf("cancel after %.2f s on %s: returned %.1f ms later\n", after, t.name.c_str(),
                        double(returnedAt - setAt) / 1e6);
        std::fflush(stdout);
    }
}

}  // namespace

int main(int argc, char** argv) {
    ExactOptions options;
    if (argc > 2 && std::strcmp(argv[2], "finder") == 0) options.prover = false;
    if (argc > 2 && std::strcmp(argv[2], "prover") == 0) options.finder = false;
    if (argc > 1 && std::strcmp(argv[1], "cancel") == 0) {
        cancelLatency(planted(500, 20, 0.005, 101), options);
        cancelLatency(countAndVolume(40), options);
        return 0;
    }
    const int runs = argc > 1 ? std::max(1, std::atoi(argv[1])) : 5;
    if (argc > 3) options.seconds = std::atof(argv[3]);

    std::vector<Table> tables;
    for (int i = 0; i < runs; ++i) tables.push_back(planted(200, 10, 0.01, 1 + std::uint64_t(i)));
    tables.push_back(pigeonhole());
    // Plain branch and bound does not prove this one; the finder alone would
    // only wait for its time limit.
    if (options.prover) tables.push_back(countAndVolume(10));
    for (int i = 0; i < runs; ++i) tables.push_back(planted(500, 20, 0.005, 101 + std::uint64_t(i)));
    run(tables, options);
    return 0;
}

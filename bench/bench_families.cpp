// Benchmark of Fewest Containers and the exact search on the classic families
// of one-dimensional bin-packing tables, made here by their published
// procedures (with this program's own generator and seeds):
//
//   bench_families [seeds] [family]   (default 5 seeds, every family)
//
//   uniform   Falkenauer's uniform class (E. Falkenauer, "A hybrid grouping
//             genetic algorithm for bin packing", Journal of Heuristics 2
//             (1996) 5-30): volume limit 150, volumes whole numbers uniform
//             in 20..100; 120, 250, 500 and 1000 loads.
//   triplets  Falkenauer's triplet class: volume limit 1000, every container
//             of the optimum exactly full with three loads: the first
//             uniform in 380..490, the second uniform in 250..(1000 -
//             first) / 2, the third the rest; 60, 120, 249 and 501 loads.
//   sw        In the style of Schwerin and Waescher (P. Schwerin, G. Waescher,
//             "The bin-packing problem: a problem generator and some
//             numerical experiments with FFD packing and MTP", International
//             Transactions in Operational Research 4 (1997) 377-389): volume
//             limit 100,000, volumes whole numbers uniform in 20,000..35,000;
//             100, 150 and 200 loads.
//   mixed     Fleets of two and of three kinds whose load limits bind: kinds
//             (1000, 4 loads), (1500, 6), (600, 3); volumes whole numbers
//             uniform in 100..400 (so that volume and count both bind); 60,
//             120 and 200 loads.
//   kinds     Fleets of three kinds drawn at random: volume limits 500..2000,
//             load limits 2..8, eight of each; volumes whole numbers uniform
//             in 50..600; 30 and 60 loads, and one table of 31 loads where
//             the bounds say 8 and 9 are needed (one seed).
//   counts    Exact-count tables: loads cut into containers whose load limit
//             is the number cut into them and whose volume limit is exactly
//             their sum (whole numbers 1..1000), no volume spare: 80 x 80,
//             120 x 40, 300 x 100, 999 x 999. The exact search must find the
//             plan (given 10 s at most).
//   sevens    Multiples of 7 into 50 containers of 1000 (at most 994 each),
//             the total above 50 x 994: loadrix-plan must say no plan exists,
//             timed as a user runs it (start to exit).
//
// The fleets of the first four have as many containers as the volume bound
// plus a fifth, and loads enough in their load limits (uniform, triplets,
// sw: no binding load limit). The search starts from a plan that uses every
// container, as a calculation's first assignment spreads the loads. For
// every size: the count found, the bound, how many seeds ended proven, the
// time, and the gap between count and bound, as median and worst over the
// seeds; every plan is checked in the program's own arithmetic.
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <random>
#include <string>

#include "core/engine/exactsearch.h"
#include "core/engine/fewestsearch.h"

namespace {

struct Table {
    std::vector<double> volumes;
    std::vector<ExactContainer> containers;
};

using Random = std::mt19937_64;

std::int64_t uniform(Random& random, std::int64_t lo, std::int64_t hi) {
    return std::uniform_int_distribution<std::int64_t>(lo, hi)(random);
}

// A fleet of one kind: the volume bound plus a fifth, at least one more.
void fleetOfOneKind(Table& t, double limit) {
    double total = 0;
    for (double v : t.volumes) total += v;
    const auto bound = std::int64_t(std::ceil(total / limit));
    const std::int64_t count = bound + std::max<std::int64_t>(1, bound / 5);
    t.containers.assign(size_t(count), ExactContainer{limit, std::int32_t(t.volumes.size())});
}

Table uniformTable(int loads, Random& random) {
    Table t;
    for (int i = 0; i < loads; ++i) t.volumes.push_back(double(uniform(random, 20, 100)));
    fleetOfOneKind(t, 150);
    return t;
}

Table tripletTable(int loads, Random& random) {
    Table t;
    for (int k = 0; k < loads / 3; ++k) {
        const std::int64_t first = uniform(random, 380, 490);
        const std::int64_t second = uniform(random, 250, (1000 - first) / 2);
        t.volumes.push_back(double(first));
        t.volumes.push_back(double(second));
        t.volumes.push_back(double(1000 - first - second));
    }
    std::shuffle(t.volumes.begin(), t.volumes.end(), random);
    fleetOfOneKind(t, 1000);
    return t;
}

Table swTable(int loads, Random& random) {
    Table t;
    for (int i = 0; i < loads; ++i) t.volumes.push_back(double(uniform(random, 20000, 35000)));
    fleetOfOneKind(t, 100000);
    return t;
}

// kinds: 2 or 3 of (1000, 4), (1500, 6), (600, 3); of each kind as many as
// would take every load by count alone.
Table mixedTable(int loads, int kinds, Random& random) {
    Table t;
    for (int i = 0; i < loads; ++i) t.volumes.push_back(double(uniform(random, 100, 400)));
    const ExactContainer kind[] = {{1000, 4}, {1500, 6}, {600, 3}};
    for (int k = 0; k < kinds; ++k)
        for (int c = 0; c < (loads + kind[k].loadLimit - 1) / kind[k].loadLimit / kinds * 3 / 2 + 2; ++c)
            t.containers.push_back(kind[k]);
    std::shuffle(t.containers.begin(), t.containers.end(), random);
    return t;
}

// Fleets of three kinds drawn at random (volume limits whole numbers
// 500..2000, load limits 2..8, eight containers of each), volumes whole
// numbers uniform in 50..600; the generator's seed from the table's seed and
// size as the other families do.
Table kindsTable(int loads, std::uint64_t seed) {
    Random random(seed * 7919 + std::uint64_t(loads) * 31 + 3);
    Table t;
    for (int i = 0; i < loads; ++i) t.volumes.push_back(double(uniform(random, 50, 600)));
    ExactContainer kind[3];
    for (ExactContainer& k : kind) {
        k.volumeLimit = double(uniform(random, 500, 2000));
        k.loadLimit = std::int32_t(uniform(random, 2, 8));
    }
    for (const ExactContainer& k : kind) t.containers.insert(t.containers.end(), 8, k);
    return t;
}

// Every container gets at least one load; the rest fall at random.
Table countTable(int loads, int containers, Random& random) {
    std::vector<int> counts(size_t(containers), 1);
    for (int i = containers; i < loads; ++i) ++counts[size_t(uniform(random, 0, containers - 1))];
    Table t;
    for (int count : counts) {
        double sum = 0;
        for (int j = 0; j < count; ++j) {
            t.volumes.push_back(double(uniform(random, 1, 1000)));
            sum += t.volumes.back();
        }
        t.containers.push_back({sum, count});
    }
    std::shuffle(t.volumes.begin(), t.volumes.end(), random);
    return t;
}

Table sevensTable(Random& random) {
    Table t;
    t.containers.assign(50, ExactContainer{1000, 999});
    const std::int64_t target = 50 * 994 + 7;  // a multiple of 7 above what 50 containers hold
    std::int64_t total = 0;
    while (total < target) {
        const std::int64_t v = std::min<std::int64_t>(7 * uniform(random, 1, 20), target - total);
        t.volumes.push_back(double(v));
        total += v;
    }
    return t;
}

double median(std::vector<double> v) {
    std::sort(v.begin(), v.end());
    return v[v.size() / 2];
}

struct Row {
    std::vector<double> count, bound, ms;
    int proven = 0, runs = 0, unchecked = 0;
};

// Count and bound as medians over the seeds; the gap (count - bound) of each
// seed as median and worst.
void printRow(const char* name, const Row& r) {
    std::vector<double> gap;
    for (size_t i = 0; i < r.count.size(); ++i) gap.push_back(r.count[i] - r.bound[i]);
    std::printf("%-24s %5.0f %5.0f  %3.0f %3.0f   %d/%d   %8.1f %8.1f%s\n", name, median(r.count),
                median(r.bound), median(gap), *std::max_element(gap.begin(), gap.end()), r.proven, r.runs,
                median(r.ms), *std::max_element(r.ms.begin(), r.ms.end()),
                r.unchecked ? "   PLAN NOT CHECKED" : "");
}

void fewest(const Table& t, std::uint64_t seed, Row& row) {
    FewestMeasure all;
    for (const ExactContainer& c : t.containers) {
        ++all.used;
        all.usedLimit += c.volumeLimit;
    }
    QElapsedTimer clock;
    clock.start();
    FewestSearch search(t.volumes, t.containers, all, {.seed = seed});
    search.start();
    while (!search.wait(std::chrono::milliseconds(1))) {
    }
    row.ms.push_back(double(clock.nsecsElapsed()) / 1e6);
    row.count.push_back(search.bestMeasure().used);
    row.bound.push_back(search.lowerBound());
    row.proven += search.ending() == FewestSearch::Ending::Proven;
    ++row.runs;
    if (const auto best = search.best(); best && !verifyPlacement(t.volumes, t.containers, *best))
        ++row.unchecked;
}

void header(const char* family) {
    std::printf("\n%-24s %5s %5s  %-7s   %-6s %-17s\n", family, "count", "bound", "gap", "proven", "ms");
    std::printf("%-24s %5s %5s  %3s %3s   %6s %8s %8s\n", "", "med", "med", "med", "max", "", "med", "worst");
}

bool wanted(const char* family, const char* only) {
    return !only || std::strcmp(family, only) == 0;
}

QByteArray csv(const Table& t, bool loads) {
    QByteArray out;
    if (loads)
        for (size_t i = 0; i < t.volumes.size(); ++i)
            out += "L" + QByteArray::number(qulonglong(i + 1)) + ",,,," +
                   QByteArray::number(t.volumes[i], 'g', 17) + "\n";
    else
        for (size_t c = 0; c < t.containers.size(); ++c)
            out += "K" + QByteArray::number(qulonglong(c + 1)) + "," +
                   QByteArray::number(t.containers[c].volumeLimit, 'g', 17) + "," +
                   QByteArray::number(t.containers[c].loadLimit) + "\n";
    return out;
}

}  // namespace

int main(int argc, char** argv) {
    std::setvbuf(stdout, nullptr, _IOLBF, 0);
    const int seeds = argc > 1 ? std::max(1, std::atoi(argv[1])) : 5;
    const char* only = argc > 2 ? argv[2] : nullptr;

    struct Family {
        const char* name;
        std::vector<int> sizes;
        Table (*make)(int, Random&);
    };
    const Family families[] = {
        {"uniform", {120, 250, 500, 1000}, uniformTable},
        {"triplets", {60, 120, 249, 501}, tripletTable},
        {"sw", {100, 150, 200}, swTable},
    };
    for (const Family& f : families) {
        if (!wanted(f.name, only)) continue;
        header(f.name);
        for (int n : f.sizes) {
            Row row;
            for (int seed = 1; seed <= seeds; ++seed) {
                Random random(std::uint64_t(seed) * 1000 + std::uint64_t(n));
                fewest(f.make(n, random), std::uint64_t(seed), row);
            }
            char name[48];
            std::snprintf(name, sizeof name, "%s %d", f.name, n);
            printRow(name, row);
        }
    }

    if (wanted("mixed", only)) {
        header("mixed");
        for (int kinds : {2, 3})
            for (int n : {60, 120, 200}) {
                Row row;
                for (int seed = 1; seed <= seeds; ++seed) {
                    Random random(std::uint64_t(seed) * 1000 + std::uint64_t(n) + std::uint64_t(kinds));
                    fewest(mixedTable(n, kinds, random), std::uint64_t(seed), row);
                }
                char name[48];
                std::snprintf(name, sizeof name, "%d kinds, %d loads", kinds, n);
                printRow(name, row);
            }
    }

    if (wanted("kinds", only)) {
        header("kinds");
        for (int n : {30, 60}) {
            Row row;
            for (int seed = 1; seed <= seeds; ++seed)
                fewest(kindsTable(n, std::uint64_t(seed)), std::uint64_t(seed), row);
            char name[48];
            std::snprintf(name, sizeof name, "3 kinds, %d loads", n);
            printRow(name, row);
        }
        // Kinds (1548, 3), (1262, 5), (1248, 7), 31 loads: the bounds say
        // 8, 9 are needed, as the count per kind shows.
        Row row;
        fewest(kindsTable(31, 12), 12, row);
        printRow("3 kinds, 31 loads: 9", row);
    }

    if (wanted("counts", only)) {
        std::printf("\n%-24s %-10s %-17s\n", "counts (exact search)", "found", "ms: med  worst");
        for (const auto& [n, m] :
             {std::pair{80, 80}, std::pair{120, 40}, std::pair{300, 100}, std::pair{999, 999}}) {
            std::vector<double> ms;
            int found = 0, unchecked = 0;
            for (int seed = 1; seed <= seeds; ++seed) {
                Random random(std::uint64_t(seed) * 1000 + std::uint64_t(n + m));
                const Table t = countTable(n, m, random);
                ExactOptions options;
                options.seed = std::uint64_t(seed);
                options.seconds = 10;
                QElapsedTimer clock;
                clock.start();
                const ExactResult r = exactSearch(t.volumes, t.containers, {}, options);
                ms.push_back(double(clock.nsecsElapsed()) / 1e6);
                found += r.outcome == ExactOutcome::Found;
                if (r.outcome == ExactOutcome::Found &&
                    !verifyPlacement(t.volumes, t.containers, r.placingOrder))
                    ++unchecked;
            }
            char name[48];
            std::snprintf(name, sizeof name, "%d x %d", n, m);
            std::printf("%-24s %d/%-8d %8.1f %8.1f%s\n", name, found, seeds, median(ms),
                        *std::max_element(ms.begin(), ms.end()), unchecked ? "   PLAN NOT CHECKED" : "");
        }
    }

    if (wanted("sevens", only)) {
        QTemporaryDir dir;
        std::printf("\n%-24s %-14s %-17s\n", "sevens (loadrix-plan)", "exit 3", "ms: med  worst");
        std::vector<double> ms;
        int refused = 0;
        for (int seed = 1; seed <= seeds; ++seed) {
            Random random{std::uint64_t(seed)};
            const Table t = sevensTable(random);
            const QString loads = dir.filePath(QStringLiteral("loads.csv")),
                          boxes = dir.filePath(QStringLiteral("boxes.csv"));
            QFile l(loads), b(boxes);
            if (!l.open(QIODevice::WriteOnly) || !b.open(QIODevice::WriteOnly)) return 1;
            l.write(csv(t, true));
            b.write(csv(t, false));
            l.close();
            b.close();
            QProcess plan;
            QElapsedTimer clock;
            clock.start();
            plan.start(QStringLiteral(LOADRIX_PLAN_EXECUTABLE),
                       {loads, boxes, QStringLiteral("-o"), dir.filePath(QStringLiteral("plan.csv"))});
            plan.waitForFinished(-1);
            ms.push_back(double(clock.nsecsElapsed()) / 1e6);
            refused += plan.exitCode() == 3;
        }
        std::printf("%-24s %d/%-12d %8.1f %8.1f\n", "50 x 1000, 7s", refused, seeds, median(ms),
                    *std::max_element(ms.begin(), ms.end()));
    }
    return 0;
}

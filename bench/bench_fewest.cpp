// Benchmark of Fewest Containers on planted tables.
//
//   bench_fewest [seeds]           (default 5)
//   bench_fewest weights [seeds]   planted tables where weight sets the count
//
// Each table has 2k containers of one volume limit (1000) and loads cut from
// k of them, keeping a share of the volume spare, so that k suffice and the
// volume shows that k - 1 do not. For every size and seed:
//   - the search itself, from a plan that uses every container (as a
//     calculation's first assignment spreads the loads): the count it ends
//     with, whether proven, and the time until it ended;
//   - loadrix-plan --fewest on the same table written to files, from start to
//     exit (reading, the first assignment, the search, writing): the sentence
//     it prints, and the time.
// Then full tables of 999 loads and 999 containers of four volume limits
// and four load limits at random, with no known count: the count found, the
// bound, how it ended and the time. Medians (and extremes) over the seeds;
// every plan is checked in the program's own arithmetic.
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QVector>
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <random>

#include "core/engine/fewestsearch.h"
#include "support/plantedtable.h"

namespace {

struct Size {
    int loads, k;
    double spare;
};

double median(QVector<double> v) {
    std::sort(v.begin(), v.end());
    return v[v.size() / 2];
}

QByteArray csvOf(const PlantedTable& t, bool loads) {
    QByteArray out;
    if (loads) {
        for (size_t i = 0; i < t.volumes.size(); ++i)
            out += "L" + QByteArray::number(qulonglong(i + 1)) + ",,,," +
                   QByteArray::number(t.volumes[i], 'g', 17) + "\n";
    } else {
        for (size_t c = 0; c < t.limits.size(); ++c)
            out += "K" + QByteArray::number(qulonglong(c + 1)) + "," +
                   QByteArray::number(t.limits[c], 'g', 17) + "," + QByteArray::number(t.loadLimits[c]) +
                   "\n";
    }
    return out;
}

// Planted tables where weight, not volume, sets the count (see
// plantFewestWeightTable): the count found, whether proven, the time.
int weightSetsTheCount(int seeds) {
    const Size sizes[] = {{200, 10, 0.01}, {500, 20, 0.005}, {999, 50, 0.005}};
    std::printf("%-26s %s\n", "weight sets the count", "search: count proven  ms");
    for (const Size& size : sizes) {
        QVector<double> searchMs;
        QVector<int> counts;
        int proven = 0, checked = 0;
        for (int seed = 1; seed <= seeds; ++seed) {
            const PlantedTable t =
                plantFewestWeightTable(size.loads, size.k, 2 * size.k, size.spare, std::uint64_t(seed));
            std::vector<ExactContainer> containers;
            FewestMeasure all;
            for (size_t c = 0; c < t.limits.size(); ++c) {
                containers.push_back({t.limits[c], t.loadLimits[c], t.weightLimits[c]});
                ++all.used;
                all.usedLimit += t.limits[c];
            }
            QElapsedTimer clock;
            clock.start();
            FewestSearch search(t.volumes, containers, all,
                                {.seed = std::uint64_t(seed), .weights = t.weights});
            search.start();
            while (!search.wait(std::chrono::milliseconds(1))) {
            }
            searchMs.append(double(clock.nsecsElapsed()) / 1e6);
            counts.append(search.bestMeasure().used);
            proven += search.ending() == FewestSearch::Ending::Proven;
            if (const auto best = search.best())
                checked += verifyPlacement(t.volumes, t.weights, containers, *best);
        }
        std::sort(counts.begin(), counts.end());
        std::printf("%d loads, k = %-3d %.1f %%    %3d-%-3d %d/%d  %7.1f (max %.1f)%s\n", size.loads, size.k,
                    size.spare * 100, counts.front(), counts.back(), proven, seeds, median(searchMs),
                    *std::max_element(searchMs.begin(), searchMs.end()),
                    checked == seeds ? "" : "   PLAN NOT CHECKED");
    }
    return 0;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc > 1 && QByteArray(argv[1]) == "weights")
        return weightSetsTheCount(argc > 2 ? std::max(1, std::atoi(argv[2])) : 5);
    const int seeds = argc > 1 ? std::max(1, std::atoi(argv[1])) : 5;
    const Size sizes[] = {{200, 10, 0.01}, {500, 20, 0.005}, {999, 50, 0.01}, {999, 50, 0.005}};
    QTemporaryDir dir;
    std::printf("%-26s %-28s %-28s\n", "table (2k containers)", "search: count proven  ms",
                "loadrix-plan --fewest: ms");
    for (const Size& size : sizes) {
        QVector<double> searchMs, planMs;
        QVector<int> counts;
        int proven = 0, planProven = 0, checked = 0;
        for (int seed = 1; seed <= seeds; ++seed) {
            const PlantedTable t =
                plantFewestTable(size.loads, size.k, 2 * size.k, size.spare, std::uint64_t(seed));
            std::vector<ExactContainer> containers;
            FewestMeasure all;
            for (size_t c = 0; c < t.limits.size(); ++c) {
                containers.push_back({t.limits[c], t.loadLimits[c]});
                ++all.used;
                all.usedLimit += t.limits[c];
            }
            QElapsedTimer clock;
            clock.start();
            FewestSearch search(t.volumes, containers, all, {.seed = std::uint64_t(seed)});
            search.start();
            while (!search.wait(std::chrono::milliseconds(1))) {
            }
            searchMs.append(double(clock.nsecsElapsed()) / 1e6);
            counts.append(search.bestMeasure().used);
            proven += search.ending() == FewestSearch::Ending::Proven;
            if (const auto best = search.best()) checked += verifyPlacement(t.volumes, containers, *best);

            const QString loads = dir.filePath(QStringLiteral("loads.csv")),
                          boxes = dir.filePath(QStringLiteral("boxes.csv"));
            QFile l(loads), b(boxes);
            if (!l.open(QIODevice::WriteOnly) || !b.open(QIODevice::WriteOnly)) return 1;
            l.write(csvOf(t, true));
            b.write(csvOf(t, false));
            l.close();
            b.close();
            QProcess plan;
            clock.restart();
            plan.start(
                QStringLiteral(LOADRIX_PLAN_EXECUTABLE),
                {loads, boxes, QStringLiteral("--fewest"), QStringLiteral("--seed"), QString::number(seed),
                 QStringLiteral("-o"), dir.filePath(QStringLiteral("plan.csv"))});
            plan.waitForFinished(-1);
            planMs.append(double(clock.nsecsElapsed()) / 1e6);
            const QString said = QString::fromLocal8Bit(plan.readAllStandardError()).trimmed();
            planProven += said == QStringLiteral("Success: %1 of %2 containers used (fewest possible)")
                                      .arg(size.k)
                                      .arg(2 * size.k);
        }
        std::sort(counts.begin(), counts.end());
        char name[64], search[64], cli[64];
        std::snprintf(name, sizeof name, "%d loads, k = %d, %.1f %%", size.loads, size.k, size.spare * 100);
        std::snprintf(search, sizeof search, "%3d-%-3d %d/%d  %7.1f (max %.1f)", counts.front(),
                      counts.back(), proven, seeds, median(searchMs),
                      *std::max_element(searchMs.begin(), searchMs.end()));
        std::snprintf(cli, sizeof cli, "%d/%d k proven  %7.1f (max %.1f)", planProven, seeds, median(planMs),
                      *std::max_element(planMs.begin(), planMs.end()));
        std::printf("%-26s %-28s %s%s\n", name, search, cli, checked == seeds ? "" : "   PLAN NOT CHECKED");
    }

    std::printf("\n%-26s %-10s %-10s %-8s %s\n", "999 x 999 at random", "count", "bound", "proven", "ms");
    for (int seed = 1; seed <= seeds; ++seed) {
        std::mt19937_64 gen{std::uint64_t(seed)};
        std::uniform_real_distribution<double> volume(1, 100);
        const double limits[] = {500, 800, 1000, 1200};
        const std::int32_t counts[] = {5, 10, 20, 50};
        std::vector<double> volumes;
        std::vector<ExactContainer> containers;
        FewestMeasure all;
        for (int i = 0; i < 999; ++i) {
            volumes.push_back(std::round(volume(gen) * 1000) / 1000);
            containers.push_back({limits[gen() % 4], counts[gen() % 4]});
            ++all.used;
            all.usedLimit += containers.back().volumeLimit;
        }
        QElapsedTimer clock;
        clock.start();
        FewestSearch search(volumes, containers, all, {.seed = std::uint64_t(seed)});
        search.start();
        while (!search.wait(std::chrono::milliseconds(1))) {
        }
        const auto best = search.best();
        std::printf("seed %-21d %-10d %-10d %-8s %.1f%s\n", seed, search.bestMeasure().used,
                    search.lowerBound(), search.ending() == FewestSearch::Ending::Proven ? "yes" : "no",
                    double(clock.nsecsElapsed()) / 1e6,
                    best && verifyPlacement(volumes, containers, *best) ? "" : "   PLAN NOT CHECKED");
    }
    return 0;
}

// Fewest containers: the lower bound is sound and reaches the known count on
// tables built to have one, the search finds that count and proves it, its
// plans keep both limits, and it ends in each of its ways.
#include <QtTest>
#include <atomic>
#include <numeric>
#include <random>

#include "core/engine/fewestsearch.h"
#include "support/plantedtable.h"

using Volumes = std::vector<double>;
using Containers = std::vector<ExactContainer>;
Q_DECLARE_METATYPE(Volumes)
Q_DECLARE_METATYPE(Containers)

namespace {

Containers containersOf(const PlantedTable& t) {
    Containers c;
    for (size_t i = 0; i < t.limits.size(); ++i) c.push_back({t.limits[i], t.loadLimits[i]});
    return c;
}

// n loads of one volume.
Volumes same(int n, double volume) {
    return Volumes(size_t(n), volume);
}

Containers fleet(int n, double volumeLimit, std::int32_t loadLimit) {
    return Containers(size_t(n), ExactContainer{volumeLimit, loadLimit});
}

Containers operator+(Containers a, const Containers& b) {
    a.insert(a.end(), b.begin(), b.end());
    return a;
}
Volumes operator+(Volumes a, const Volumes& b) {
    a.insert(a.end(), b.begin(), b.end());
    return a;
}

// Containers of 10.03 and loads of 39.29 in all: the bounds say 4, but no
// four containers take them (as trying every placement shows); the exact
// search over 4 sees it.
Volumes gapVolumes() {
    return {5.91, 5.51, 5.11, 5.01, 4.91, 3.91, 3.11, 3.11, 2.71};
}
Containers gapContainers() {
    return fleet(9, 10.03, 8);
}

// The fewest containers of a small table by trying every placement, with
// whole numbers (no rounding); the number of containers plus one when no
// assignment exists.
struct Exhaustive {
    std::vector<int> items, cap, lim, load, count;
    int best = 0;
    int fewest() {
        std::sort(items.rbegin(), items.rend());
        load.assign(cap.size(), 0);
        count.assign(cap.size(), 0);
        best = int(cap.size()) + 1;
        place(0, 0);
        return best;
    }
    void place(size_t i, int used) {
        if (used >= best) return;
        if (i == items.size()) {
            best = used;
            return;
        }
        for (size_t b = 0; b < cap.size(); ++b) {
            if (load[b] + items[i] > cap[b] || count[b] + 1 > lim[b]) continue;
            const bool opens = count[b] == 0;
            load[b] += items[i];
            ++count[b];
            place(i + 1, used + opens);
            load[b] -= items[i];
            --count[b];
        }
    }
};

// The whole table, every container used: the bar a calculation hands over.
FewestMeasure everyContainer(const Containers& containers) {
    FewestMeasure m;
    for (const ExactContainer& c : containers) {
        ++m.used;
        m.usedLimit += c.volumeLimit;
    }
    return m;
}

}  // namespace

class TestFewest : public QObject {
    Q_OBJECT

private slots:
    // Tables whose fewest count is known by construction; the bound is that
    // count wherever one of its parts can see it.
    void lowerBound_data() {
        QTest::addColumn<Volumes>("volumes");
        QTest::addColumn<Containers>("containers");
        QTest::addColumn<int>("bound");
        const PlantedTable planted = plantFewestTable(200, 10, 20, 0.01, 1);
        QTest::newRow("cut from 10 of 20, 1 % spare: volume")
            << planted.volumes << containersOf(planted) << 10;
        QTest::newRow("volume fills exactly 3") << same(30, 10) << fleet(5, 100, 30) << 3;
        QTest::newRow("load limits: volume says 1, 5 are needed") << same(9, 10) << fleet(6, 1000, 2) << 5;
        // The large containers take one load each, the small ones ten tiny
        // ones: volume says 1 and the load limits 2, but no two containers
        // take both the huge load and all eleven tiny ones.
        QTest::newRow("volume and load limits on one set")
            << same(1, 900) + same(11, 1) << fleet(3, 1000, 1) + fleet(3, 100, 10) << 3;
        // No two of the 60s share a container of 100: the exact search's
        // bounds over the largest containers see it.
        QTest::newRow("loads too large to pair") << same(3, 60) << fleet(4, 100, 10) << 3;
        // Martello and Toth: the 70s share with no 40, and what they leave
        // takes none; volume says 5.
        QTest::newRow("what the large loads leave is too small")
            << same(3, 70) + same(6, 40) << fleet(9, 100, 10) << 6;
        // Containers of 14 and loads of 68 in all: volume says 5, but the
        // five loads of 10 or more share a container with neither a 6 nor
        // each other (Martello and Toth).
        QTest::newRow("loads of 10 or more share with no 6")
            << Volumes{12, 11, 11, 11, 10, 6, 6, 1} << fleet(8, 14, 8) << 6;
        // Multiples of 7: a container of 1,000 holds at most 994, and 2,996
        // need four of them where volume says three.
        QTest::newRow("sums the loads reach") << same(214, 14) << fleet(6, 1000, 1000) << 4;
        // Volume and Martello and Toth say 3; three containers take ten
        // loads only where one takes four, and the four smallest make 101.
        QTest::newRow("four loads share no container")
            << Volumes{20, 27, 27, 27, 27, 29, 31, 34, 34, 35} << fleet(5, 100, 10) << 4;
        QTest::newRow("no load") << Volumes{} << fleet(2, 10, 1) << 0;
        QTest::newRow("no assignment at all") << same(2, 60) << fleet(1, 100, 10) << 2;
    }
    void lowerBound() {
        QFETCH(Volumes, volumes);
        QFETCH(Containers, containers);
        QFETCH(int, bound);
        QCOMPARE(fewestLowerBound(volumes, containers), bound);
    }

    // Never above the true fewest count: thousands of small random tables
    // (containers of their own volume and load limits, some with no
    // assignment at all) against an exhaustive search.
    void boundNeverAboveTheFewest() {
        std::mt19937 random(2);
        int below = 0;
        for (int table = 0; table < 5000; ++table) {
            Exhaustive e;
            e.items.resize(4 + random() % 6);
            for (int& x : e.items) x = 1 + int(random() % 12);
            const size_t m = 2 + random() % 5;
            for (size_t b = 0; b < m; ++b) {
                e.cap.push_back(5 + int(random() % 20));
                e.lim.push_back(1 + int(random() % 5));
            }
            const Volumes volumes(e.items.begin(), e.items.end());
            Containers containers;
            for (size_t b = 0; b < m; ++b) containers.push_back({double(e.cap[b]), e.lim[b]});
            const int bound = fewestLowerBound(volumes, containers);
            const int fewest = e.fewest();
            QVERIFY2(bound <= fewest,
                     qPrintable(
                         QStringLiteral("table %1: bound %2, fewest %3").arg(table).arg(bound).arg(fewest)));
            below += bound < fewest;
        }
        // And they see the count of all but a few (here about one in fifty).
        QVERIFY2(below < 250, qPrintable(QString::number(below)));
    }

    // The numbers per kind the proofs search: wherever some t containers
    // take the loads (exhaustive search), the containers of one of the
    // numbers for t do; every number adds up to t within each kind's size.
    // On thousands of small random tables of two to four kinds, some of
    // which have every limit at least those of another.
    void fleetNumbersKeepAnAssignment() {
        std::mt19937 random(12);
        int checked = 0, pruned = 0;
        for (int table = 0; table < 1500; ++table) {
            Volumes volumes(3 + random() % 5);
            for (double& v : volumes) v = double(1 + random() % 12);
            Containers containers;
            const int kinds = 2 + int(random() % 3);
            for (int k = 0; k < kinds; ++k) {
                const ExactContainer kind{double(6 + random() % 16), std::int32_t(1 + random() % 4)};
                for (int c = 0, count = 1 + int(random() % 3); c < count; ++c) containers.push_back(kind);
            }
            const FewestUsable u(volumes, containers);
            const std::vector<FleetKind> fleet = fleetKinds(containers, u);
            auto fewestOf = [&](const Containers& some) {
                Exhaustive e;
                for (double v : volumes) e.items.push_back(int(v));
                for (const ExactContainer& c : some) {
                    e.cap.push_back(int(c.volumeLimit));
                    e.lim.push_back(c.loadLimit);
                }
                return e.fewest();
            };
            const int fewest = fewestOf(containers);
            for (std::int32_t t = 1; t <= std::int32_t(u.index.size()); ++t) {
                const auto numbers = fleetNumbers(fleet, t, 1000);
                QVERIFY(numbers);
                std::int64_t all = 0;  // the numbers before any exchange
                bool some = false;
                for (const std::vector<std::int32_t>& x : *numbers) {
                    Containers chosen;
                    std::int32_t sum = 0;
                    for (size_t j = 0; j < fleet.size(); ++j) {
                        QVERIFY(x[j] >= 0 && x[j] <= std::int32_t(fleet[j].members.size()));
                        sum += x[j];
                        for (std::int32_t i = 0; i < x[j]; ++i)
                            chosen.push_back(containers[size_t(fleet[j].members[size_t(i)])]);
                    }
                    QCOMPARE(sum, t);
                    some = some || fewestOf(chosen) <= t;
                }
                const auto unpruned = [&](auto&& self, size_t j, std::int32_t left) -> std::int64_t {
                    if (j == fleet.size()) return left == 0;
                    std::int64_t n = 0;
                    for (std::int32_t h = 0; h <= std::min(left, std::int32_t(fleet[j].members.size())); ++h)
                        n += self(self, j + 1, left - h);
                    return n;
                };
                all = unpruned(unpruned, 0, t);
                pruned += all > std::int64_t(numbers->size());
                QVERIFY2(some == (fewest <= t),
                         qPrintable(QStringLiteral("table %1, t %2").arg(table).arg(t)));
                ++checked;
            }
        }
        // The exchanges leave out numbers on many of them.
        QVERIFY2(pruned > checked / 10, qPrintable(QStringLiteral("%1 of %2").arg(pruned).arg(checked)));
    }

    // The search's proofs on fleets of several kinds (a number of each kind
    // at a time): on small random tables of two and three kinds whose count
    // the bound alone does not reach, the search's bound never exceeds the
    // fewest count found exhaustively, a count it calls proven is that
    // count, and its plans keep every limit; and some end proven.
    void searchNeverProvesAboveTheFewest() {
        std::mt19937 random(9);
        int proven = 0, tables = 0;
        for (int table = 0; table < 4000; ++table) {
            Exhaustive e;
            e.items.resize(5 + random() % 5);
            for (int& x : e.items) x = 2 + int(random() % 11);
            const int kinds = 2 + int(random() % 2);
            for (int k = 0; k < kinds; ++k) {
                const int cap = 8 + int(random() % 16), lim = 1 + int(random() % 4);
                for (int c = 0, count = 1 + int(random() % 3); c < count; ++c) {
                    e.cap.push_back(cap);
                    e.lim.push_back(lim);
                }
            }
            const Volumes volumes(e.items.begin(), e.items.end());
            Containers containers;
            for (size_t b = 0; b < e.cap.size(); ++b) containers.push_back({double(e.cap[b]), e.lim[b]});
            const int fewest = e.fewest();
            if (fewest > int(containers.size()) || fewestLowerBound(volumes, containers) == fewest) continue;
            ++tables;
            FewestSearch search(volumes, containers, everyContainer(containers),
                                {.seed = std::uint64_t(table), .patience = std::chrono::milliseconds(300)});
            search.start();
            QTRY_VERIFY_WITH_TIMEOUT(search.wait(std::chrono::milliseconds(10)), 20000);
            const QString where = QStringLiteral("table %1: bound %2, found %3, fewest %4")
                                      .arg(table)
                                      .arg(search.lowerBound())
                                      .arg(search.bestMeasure().used)
                                      .arg(fewest);
            QVERIFY2(search.lowerBound() <= fewest, qPrintable(where));
            QVERIFY2(search.bestMeasure().used >= fewest, qPrintable(where));
            if (const std::optional<PlacingOrder> best = search.best())
                QVERIFY2(verifyPlacement(volumes, containers, *best), qPrintable(where));
            if (search.ending() == FewestSearch::Ending::Proven) {
                QVERIFY2(search.bestMeasure().used == fewest, qPrintable(where));
                ++proven;
            }
        }
        qDebug("%d tables, %d proven", tables, proven);
        QVERIFY2(tables >= 30, qPrintable(QString::number(tables)));
        // How many end proven within the patience depends on the machine's
        // speed (bench_families shows it); here only that the proofs happen.
        QVERIFY2(proven > 0, qPrintable(QStringLiteral("%1 of %2").arg(proven).arg(tables)));
    }

    // The search reaches the known count, proves it, and every plan it
    // keeps passes the program's own fit test and load limits.
    void findsAndProvesTheKnownCount_data() {
        QTest::addColumn<Volumes>("volumes");
        QTest::addColumn<Containers>("containers");
        QTest::addColumn<int>("fewest");
        for (const auto& [loads, k, spare] : {std::tuple{200, 10, 0.01}, std::tuple{500, 20, 0.005}}) {
            const PlantedTable t = plantFewestTable(loads, k, 2 * k, spare, 7);
            QTest::addRow("%d loads cut from %d of %d", loads, k, 2 * k) << t.volumes << containersOf(t) << k;
        }
        // Containers of two kinds: the exact search's proofs do not apply,
        // the bound and the finder do.
        const PlantedTable mixed = plantFewestTable(60, 4, 4, 0.02, 3);
        QTest::newRow("two kinds of container")
            << mixed.volumes << containersOf(mixed) + fleet(4, 5000, 2) + fleet(3, 300, 100) << 4;
        QTest::newRow("load limits decide") << same(9, 10) << fleet(6, 1000, 2) << 5;
        // Falkenauer's triplets: twenty containers each exactly full with
        // three loads (none takes four), which the exact search fills as
        // such.
        {
            std::mt19937_64 random(5);
            Volumes triplets;
            for (int k = 0; k < 20; ++k) {
                const double first = double(380 + random() % 111);
                const double second = double(250 + random() % std::uint64_t((1000 - first) / 2 - 249));
                triplets = triplets + Volumes{first, second, 1000 - first - second};
            }
            std::shuffle(triplets.begin(), triplets.end(), random);
            QTest::newRow("triplets") << triplets << fleet(24, 1000, 60) << 20;
        }
        QTest::newRow("the exact search raises the bound") << gapVolumes() << gapContainers() << 5;
    }
    void findsAndProvesTheKnownCount() {
        QFETCH(Volumes, volumes);
        QFETCH(Containers, containers);
        QFETCH(int, fewest);
        FewestSearch search(volumes, containers, everyContainer(containers), {.seed = 11});
        search.start();
        QTRY_VERIFY_WITH_TIMEOUT(search.wait(std::chrono::milliseconds(10)), 20000);
        QCOMPARE(search.ending(), FewestSearch::Ending::Proven);
        QCOMPARE(search.lowerBound(), fewest);
        const std::optional<PlacingOrder> best = search.best();
        QVERIFY(best);
        QVERIFY(verifyPlacement(volumes, containers, *best));
        QCOMPARE(fewestMeasure(containers, *best).used, fewest);
        QCOMPARE(search.bestMeasure().used, fewest);
    }

    // Among plans with the fewest containers, the one on the cheaper ones:
    // ten loads of 9 fit one container of 100 as well as the one of 1000.
    void smallerVolumeLimitAtTheSameCount() {
        const Volumes volumes = same(10, 9);
        const Containers containers = fleet(1, 1000, 10) + fleet(2, 100, 10);
        FewestSearch search(volumes, containers, everyContainer(containers), {.seed = 5});
        search.start();
        QTRY_VERIFY_WITH_TIMEOUT(search.wait(std::chrono::milliseconds(10)), 20000);
        QCOMPARE(search.ending(), FewestSearch::Ending::Proven);
        const FewestMeasure m = search.bestMeasure();
        QCOMPARE(m.used, 1);
        QCOMPARE(m.usedLimit, 100.0);
    }

    // A bar already at the bound: proven at once, nothing better to keep.
    void barAtTheBoundIsProvenAtOnce() {
        const Volumes volumes = same(30, 10);
        const Containers containers = fleet(5, 100, 30);
        FewestSearch search(volumes, containers, {3, 300}, {});
        search.start();
        QVERIFY(search.wait(std::chrono::milliseconds(0)));
        QCOMPARE(search.ending(), FewestSearch::Ending::Proven);
        QVERIFY(!search.best());
        QCOMPARE(search.bestMeasure().used, 3);
    }

    // The other endings, on a table whose count the bounds cannot reach
    // (see below), the exact search left out: the patience after the last
    // improvement, the stop flag, stop() and the deadline. Each keeps the
    // best plan found so far.
    void endingsWithoutAProof_data() {
        QTest::addColumn<int>("way");
        QTest::newRow("patience") << 0;
        QTest::newRow("stop flag") << 1;
        QTest::newRow("stop()") << 2;
        QTest::newRow("deadline") << 3;
    }
    void endingsWithoutAProof() {
        QFETCH(int, way);
        const Volumes volumes = gapVolumes();
        const Containers containers = gapContainers();
        QCOMPARE(fewestLowerBound(volumes, containers), 4);
        std::stop_source stop;
        FewestSearch::Options options{.seed = 3,
                                      .patience = std::chrono::milliseconds(way == 0 ? 1000 : 60000),
                                      .stop = stop.get_token(),
                                      .solver = false};
        if (way == 3) options.deadline = QDeadlineTimer(2000);
        FewestSearch search(volumes, containers, everyContainer(containers), options);
        search.start();
        // A first improvement (milliseconds, more under a sanitizer), then the end.
        QTRY_VERIFY_WITH_TIMEOUT(search.bestMeasure().used < 9, 10000);
        QVERIFY(!search.wait(std::chrono::milliseconds(0)));
        if (way == 1) stop.request_stop();
        if (way == 2) search.stop();
        QTRY_VERIFY_WITH_TIMEOUT(search.wait(std::chrono::milliseconds(10)), 5000);
        const FewestSearch::Ending expected[] = {FewestSearch::Ending::Patience,
                                                 FewestSearch::Ending::Stopped, FewestSearch::Ending::Stopped,
                                                 FewestSearch::Ending::Deadline};
        QCOMPARE(search.ending(), expected[way]);
        const std::optional<PlacingOrder> best = search.best();
        QVERIFY(best);
        QVERIFY(verifyPlacement(volumes, containers, *best));
        QCOMPARE(fewestMeasure(containers, *best).used, search.bestMeasure().used);
        QCOMPARE(search.bestMeasure().used, 5);
    }

    void statusTexts() {
        QCOMPARE(fewestStatusText(5, 7, 5, {}),
                 QStringLiteral("Success: 5 of 7 containers used (fewest possible)"));
        QCOMPARE(fewestStatusText(6, 7, 4, {}),
                 QStringLiteral("Success: 6 of 7 containers used (at least 4 needed)"));
    }
};

QTEST_GUILESS_MAIN(TestFewest)
#include "tst_fewest.moc"

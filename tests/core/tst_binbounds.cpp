// The bin-packing bounds: the sums the loads reach are the true largest
// sums, the bound of Martello and Toth, the layered count bound and every bound built on them stay at
// or below the fewest containers an exhaustive search finds, and "no
// assignment" is never said of a table the program's own fit test fills, on
// thousands of small random tables of whole, binary-fraction, decimal and
// multiple-of-seven volumes with fleets of one and of several kinds.
#include <QtTest>
#include <bit>
#include <random>

#include "core/engine/binbounds.h"
#include "core/engine/exactbounds.h"
#include "core/engine/fewestbound.h"

using Volumes = std::vector<double>;
using Containers = std::vector<ExactContainer>;
Q_DECLARE_METATYPE(Volumes)
Q_DECLARE_METATYPE(Containers)

namespace {

// The fewest containers that take every load in the program's own
// arithmetic (its fit test in one of the orders the program tries), by trying
// every placement; the number of containers plus one when none exists.
struct Exhaustive {
    Volumes volumes;
    Containers containers;
    PlacingOrder order;
    int best = 0;

    int fewest() {
        std::sort(volumes.rbegin(), volumes.rend());
        order.assign(containers.size(), {});
        best = int(containers.size()) + 1;
        place(0, 0);
        return best;
    }
    void place(size_t i, int used) {
        if (used >= best) return;
        if (i == volumes.size()) {
            PlacingOrder fitted = order;
            for (size_t c = 0; c < containers.size(); ++c)
                if (!orderToFit(volumes, containers[c].volumeLimit, fitted[c])) return;
            if (verifyPlacement(volumes, containers, fitted)) best = used;
            return;
        }
        for (size_t c = 0; c < containers.size(); ++c) {
            auto& o = order[c];
            if (std::int32_t(o.size()) >= containers[c].loadLimit) continue;
            // Sums a hair above the limit may still pass in another order:
            // the check at the end decides.
            const double limit = containers[c].volumeLimit;
            if (placedVolume(volumes, o) + volumes[i] > limit + 1e-9 * (1 + std::fabs(limit))) continue;
            const bool opens = o.empty();
            o.push_back(std::int32_t(i));
            place(i + 1, used + opens);
            o.pop_back();
        }
    }
};

// Random small tables of one kind of volume.
enum class Kind { Whole, Quarters, Tenths, Sevens };

struct Table {
    Volumes volumes;
    Containers containers;
};

Table randomTable(std::mt19937& random, Kind kind, bool oneKind) {
    auto volume = [&]() -> double {
        switch (kind) {
            case Kind::Whole:
                return double(1 + random() % 12);
            case Kind::Quarters:
                return double(1 + random() % 40) / 4;
            case Kind::Tenths:
                return double(1 + random() % 40) / 10;
            case Kind::Sevens:
                return 7.0 * double(1 + random() % 4);
        }
        return 1;
    };
    auto limit = [&]() -> double {
        switch (kind) {
            case Kind::Whole:
                return double(5 + random() % 20);
            case Kind::Quarters:
                return double(20 + random() % 80) / 4;
            case Kind::Tenths:
                return double(10 + random() % 60) / 10;
            case Kind::Sevens:
                return double(10 + random() % 50);
        }
        return 1;
    };
    Table t;
    t.volumes.resize(3 + random() % 5);
    for (double& v : t.volumes) v = volume();
    const size_t m = 2 + random() % 4;
    const ExactContainer first{limit(), std::int32_t(1 + random() % 5)};
    for (size_t c = 0; c < m; ++c)
        t.containers.push_back(oneKind ? first : ExactContainer{limit(), std::int32_t(1 + random() % 5)});
    return t;
}

}  // namespace

class TestBinBounds : public QObject {
    Q_OBJECT

private slots:
    // The sums the loads reach: the true largest sum of at most L loads
    // within the limit, by trying every subset.
    void subsetSumsAreTheLargestReached() {
        std::mt19937 random(4);
        for (int table = 0; table < 3000; ++table) {
            const Kind kind = Kind(table % 4);
            Volumes volumes(1 + random() % 9);
            for (double& v : volumes)
                v = kind == Kind::Quarters ? double(1 + random() % 60) / 4 : double(1 + random() % 30) * 7;
            const double limit = double(random() % 200) / (kind == Kind::Quarters ? 2 : 1);
            const std::int32_t loads = std::int32_t(random() % 6);
            const SubsetSums sums(volumes, {limit}, {loads});
            QVERIFY(sums.exact());
            double best = 0;
            for (std::uint32_t set = 0; set < (1u << volumes.size()); ++set) {
                double sum = 0;
                for (size_t i = 0; i < volumes.size(); ++i)
                    if (set & (1u << i)) sum += volumes[i];
                if (std::popcount(set) <= loads && sum <= limit) best = std::max(best, sum);
            }
            QCOMPARE(sums.room(limit, loads), best);
        }
    }

    // Volumes without a common binary unit, negative ones, and tables
    // too large to tabulate get no reduction.
    void noReductionWhereSumsRound_data() {
        QTest::addColumn<Volumes>("volumes");
        QTest::addColumn<double>("limit");
        // Their binary units add up beyond 2^53: sums of them round.
        QTest::newRow("tenths") << Volumes{0.1, 0.2, 0.3} << 0.35;
        QTest::newRow("a negative volume") << Volumes{-1, 4, 4} << 6.0;
        QTest::newRow("sums beyond 2^53 units") << Volumes{1e300, 1e-300} << 1e301;
        QTest::newRow("a table too large to tabulate") << Volumes{1e9 + 1, 1e9 + 2} << 1e12;
    }
    void noReductionWhereSumsRound() {
        QFETCH(Volumes, volumes);
        QFETCH(double, limit);
        const SubsetSums sums(volumes, {limit}, {3});
        QVERIFY(!sums.exact());
        QCOMPARE(sums.room(limit, 3), limit);
    }

    // Known values of the bound of Martello and Toth.
    void martelloToth_data() {
        QTest::addColumn<Volumes>("volumes");
        QTest::addColumn<double>("capacity");
        QTest::addColumn<int>("loadLimit");
        QTest::addColumn<int>("bound");
        // Volume says 3 (total 250); the six loads above 50 each need one.
        QTest::newRow("loads above half") << Volumes{51, 51, 51, 51, 51, 1, 1, 1, 1, 1} << 100.0 << 10 << 5;
        // Three loads of 70 leave 30 each; six of 40 fit none of that: 3 + 3.
        QTest::newRow("what the large leave is too small")
            << Volumes{70, 70, 70, 40, 40, 40, 40, 40, 40} << 100.0 << 10 << 6;
        // By count: four loads of 60 leave one place each, twelve of 10 need 8 more.
        QTest::newRow("by count beside the large")
            << Volumes{60, 60, 60, 60, 10, 10, 10, 10, 10, 10, 10, 10, 10, 10, 10, 10} << 100.0 << 2 << 8;
        QTest::newRow("the volume alone") << Volumes{30, 30, 30, 30} << 100.0 << 10 << 2;
        QTest::newRow("no load") << Volumes{} << 100.0 << 10 << 0;
    }
    void martelloToth() {
        QFETCH(Volumes, volumes);
        QFETCH(double, capacity);
        QFETCH(int, loadLimit);
        QFETCH(int, bound);
        std::sort(volumes.begin(), volumes.end());
        QCOMPARE(martelloTothBound(volumes, capacity, loadLimit), bound);
    }

    // Known values of the layered count bound.
    void layeredCount_data() {
        QTest::addColumn<Volumes>("volumes");
        QTest::addColumn<Volumes>("capacities");
        QTest::addColumn<QList<int>>("loadLimits");
        QTest::addColumn<int>("bound");
        const Volumes ten{20, 27, 27, 27, 27, 29, 31, 34, 34, 35};  // 291 in all
        // Volume says 3, but three take ten loads only where one takes four,
        // and the four smallest make 101.
        QTest::newRow("four loads share no container") << ten << Volumes(5, 100) << QList<int>(5, 10) << 4;
        // One container of 101 takes them.
        QTest::newRow("one container takes four")
            << ten << Volumes{100, 101, 100, 100} << QList<int>(4, 10) << 3;
        // ... but not where it takes three loads at most.
        QTest::newRow("the large one takes three")
            << ten << Volumes{100, 101, 100, 100} << QList<int>{10, 3, 10, 10} << 4;
        QTest::newRow("load limits alone") << Volumes(7, 1) << Volumes(9, 100) << QList<int>(9, 2) << 4;
        QTest::newRow("no number of them") << Volumes(7, 1) << Volumes(3, 100) << QList<int>(3, 2) << 4;
        QTest::newRow("no load") << Volumes{} << Volumes(2, 100) << QList<int>(2, 2) << 0;
    }
    void layeredCount() {
        QFETCH(Volumes, volumes);
        QFETCH(Volumes, capacities);
        QFETCH(QList<int>, loadLimits);
        QFETCH(int, bound);
        std::sort(volumes.begin(), volumes.end());
        const std::vector<std::int32_t> limits(loadLimits.begin(), loadLimits.end());
        QCOMPARE(layeredCountBound(volumes, capacities, limits), bound);
    }

    // The soundness of every bound: on random small tables of every kind of
    // volume and fleet, the fewest-containers bound never exceeds the fewest
    // count found exhaustively, and a table with an assignment is never
    // called impossible. The bound of Martello and Toth alone, over the
    // largest room and load limit, is checked the same way.
    void boundsNeverAboveTheFewest() {
        std::mt19937 random(7);
        int tables = 0, proofs = 0, layeredAbove = 0;
        for (const Kind kind : {Kind::Whole, Kind::Quarters, Kind::Tenths, Kind::Sevens})
            for (const bool oneKind : {true, false})
                for (int i = 0; i < 600; ++i, ++tables) {
                    const Table t = randomTable(random, kind, oneKind);
                    Exhaustive e{t.volumes, t.containers, {}, 0};
                    const int fewest = e.fewest();
                    const int m = int(t.containers.size());
                    const int bound = fewestLowerBound(t.volumes, t.containers);
                    const QString where =
                        QStringLiteral("kind %1, one kind %2, table %3: bound %4, fewest %5")
                            .arg(int(kind))
                            .arg(oneKind)
                            .arg(i)
                            .arg(bound)
                            .arg(fewest);
                    QVERIFY2(bound <= fewest, qPrintable(where));
                    const bool impossible = exactBoundsProof(t.volumes, t.containers).has_value();
                    QVERIFY2(!impossible || fewest > m, qPrintable(where));
                    proofs += impossible;

                    Volumes ascending = t.volumes;
                    std::sort(ascending.begin(), ascending.end());
                    const FewestUsable u(t.volumes, t.containers);
                    double capacity = 0;
                    std::int32_t loads = 0;
                    for (std::int32_t c : u.index) {
                        capacity = std::max(capacity, u.room[size_t(c)]);
                        loads = std::max(loads, u.limits.tightLimit[size_t(c)]);
                    }
                    if (fewest <= m)
                        QVERIFY2(martelloTothBound(ascending, capacity, loads) <= fewest, qPrintable(where));
                    // The layered count bound alone, over what each container holds and takes.
                    std::vector<double> capacities;
                    std::vector<std::int32_t> takes;
                    for (std::int32_t c : u.index) {
                        capacities.push_back(std::max(0.0, u.room[size_t(c)]));
                        takes.push_back(u.limits.tightLimit[size_t(c)]);
                    }
                    const int layered = layeredCountBound(ascending, capacities, takes);
                    QVERIFY2(layered <= fewest || (fewest > m && layered > int(u.index.size())),
                             qPrintable(where + QStringLiteral(", layered %1").arg(layered)));
                    layeredAbove += layered > martelloTothBound(ascending, capacity, loads);
                }
        QCOMPARE(tables, 4800);
        // Some tables have no assignment and the bounds show many of them.
        QVERIFY2(proofs > 100, qPrintable(QString::number(proofs)));
        // And the layers see more than Martello and Toth on some of them.
        QVERIFY2(layeredAbove > 20, qPrintable(QString::number(layeredAbove)));
    }
};

QTEST_APPLESS_MAIN(TestBinBounds)
#include "tst_binbounds.moc"

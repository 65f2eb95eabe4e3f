// The exact search: assignments it finds pass the program's own fit test in
// their listing order, proofs only where none exists, and cancelling ends it.
#include <sys/wait.h>

#include <QtTest>
#include <atomic>
#include <cerrno>
#include <cmath>
#include <functional>
#include <limits>
#include <random>
#include <thread>

#include "core/engine/countfill.h"
#include "core/engine/exactreasons.h"
#include "core/engine/exactsearch.h"
#include "core/engine/fitfinder.h"
#include "core/tables/tables.h"
#include "support/drawbydraw.h"
#include "support/plantedtable.h"

using Volumes = std::vector<double>;
using Containers = std::vector<ExactContainer>;
Q_DECLARE_METATYPE(Volumes)
Q_DECLARE_METATYPE(Containers)
Q_DECLARE_METATYPE(ExactReasonKind)

namespace {

// Places the loads as the calculator does (limit not less than total plus
// volume, total := volume + total, never more than the load limit), container
// by container in the given order; true when every load was placed once.
bool placesLikeTheProgram(const Volumes& volumes, const Containers& containers,
                          const std::vector<std::vector<std::int32_t>>& order) {
    if (order.size() != containers.size()) return false;
    std::vector<int> placed(volumes.size(), 0);
    for (size_t c = 0; c < containers.size(); ++c) {
        LoadedContainer k;
        k.volumeLimit = containers[c].volumeLimit;
        k.loadLimit = containers[c].loadLimit;
        for (std::int32_t b : order[c]) {
            if (b < 0 || size_t(b) >= volumes.size() || placed[size_t(b)]++) return false;
            if (k.loadCount == k.loadLimit) return false;
            const double v = volumes[size_t(b)];
            if (!(k.volumeLimit >= k.loadedVolume + v)) return false;
            ++k.loadCount;
            k.loadedVolume = v + k.loadedVolume;
        }
    }
    return std::all_of(placed.begin(), placed.end(), [](int n) { return n == 1; });
}

// Every container filled to (1 - spare) of its volume limit by a planted set
// of loads with three decimals; load limits leave one load of room.
void planted(int loads, int containers, double spare, unsigned seed, Volumes& volumes, Containers& boxes) {
    std::mt19937 gen(seed);
    std::uniform_real_distribution<double> limit(900, 1100), weight(0.5, 1.5);
    for (int c = 0; c < containers; ++c) {
        const int count = loads / containers + (c < loads % containers ? 1 : 0);
        const ExactContainer k{std::round(limit(gen)), count + 1};
        boxes.push_back(k);
        std::vector<double> w(static_cast<size_t>(count));
        double sum = 0;
        for (double& x : w) sum += (x = weight(gen));
        for (double x : w) volumes.push_back(std::floor(x / sum * k.volumeLimit * (1 - spare) * 1000) / 1000);
    }
    std::shuffle(volumes.begin(), volumes.end(), gen);
}

// A planted table (plantTable) with `extra` spare loads in each load limit;
// extra < 0: each load falls into a container at random and the load limit
// is the number planted there (many of 0 or 1).
void plantedAt(int loads, int containers, double spare, int extra, unsigned seed, Volumes& volumes,
               Containers& boxes) {
    const PlantedTable t = plantTable(loads, containers, spare, extra, seed);
    volumes = t.volumes;
    for (size_t c = 0; c < t.limits.size(); ++c) boxes.push_back({t.limits[c], t.loadLimits[c]});
}

// Whole-number volumes only: tries every container for every load.
bool someAssignmentExists(const Volumes& volumes, const Containers& boxes) {
    std::vector<double> total(boxes.size(), 0);
    std::vector<int> count(boxes.size(), 0);
    std::function<bool(size_t)> place = [&](size_t i) {
        if (i == volumes.size()) return true;
        for (size_t c = 0; c < boxes.size(); ++c) {
            if (count[c] >= boxes[c].loadLimit || total[c] + volumes[i] > boxes[c].volumeLimit) continue;
            total[c] += volumes[i];
            ++count[c];
            const bool done = place(i + 1);
            total[c] -= volumes[i];
            --count[c];
            if (done) return true;
        }
        return false;
    };
    return place(0);
}

// True when some of `attempts` seeded random attempts places every load.
bool randomAttemptsSucceed(const Volumes& volumes, const Containers& boxes, int attempts) {
    GridCells s1(tables::kLoadColumns), s2(tables::kContainerColumns);
    for (size_t i = 0; i < volumes.size(); ++i) {
        s1.ref(tables::kLoadName, qint64(i) + 1) = QString("L%1").arg(i + 1);
        s1.ref(tables::kVolume, qint64(i) + 1) = QString::number(volumes[i], 'f', 3);
    }
    for (size_t c = 0; c < boxes.size(); ++c) {
        s2.ref(tables::kContainerName, qint64(c) + 1) = QString("C%1").arg(c + 1);
        s2.ref(tables::kVolumeLimit, qint64(c) + 1) = QString::number(boxes[c].volumeLimit, 'f', 0);
        s2.ref(tables::kLoadLimit, qint64(c) + 1) = QString::number(boxes[c].loadLimit);
    }
    FixedTableSource src(s1, s2);
    RandomSource random(20261217);
    SearchKernel kernel(src, plat::FormatSettings{}, random);
    for (int a = 0; a < attempts; ++a)
        if (kernel.attempt(std::int32_t(volumes.size()), std::int32_t(boxes.size()))) return true;
    return false;
}

QString identity(const QString& s) {
    return s;
}

}  // namespace

class TestExactSearch : public QObject {
    Q_OBJECT

private slots:
    // Tight tables that random attempts miss: the assignment found places
    // every load in the program's arithmetic, in the order it will be listed.
    void findsTightAssignment_data() {
        QTest::addColumn<int>("loads");
        QTest::addColumn<int>("containers");
        QTest::addColumn<double>("spare");
        QTest::addColumn<unsigned>("seed");
        QTest::addColumn<bool>("constructive");
        QTest::addColumn<bool>("finder");
        QTest::addColumn<bool>("branchAndBound");
        QTest::addColumn<bool>("prover");
        QTest::newRow("40 x 4, 0.5 % spare, whole search")
            << 40 << 4 << 0.005 << 7u << true << true << false << true;
        QTest::newRow("40 x 4, 0.5 % spare, finder alone")
            << 40 << 4 << 0.005 << 7u << false << true << false << false;
        QTest::newRow("40 x 4, 0.5 % spare, branch and bound alone")
            << 40 << 4 << 0.005 << 7u << false << false << true << false;
        QTest::newRow("40 x 4, 0.5 % spare, solver driver alone")
            << 40 << 4 << 0.005 << 7u << false << false << false << true;
        QTest::newRow("40 x 4, 0.5 % spare, both solver strategies")
            << 40 << 4 << 0.005 << 7u << false << false << true << true;
    }
    void findsTightAssignment() {
        QFETCH(int, loads);
        QFETCH(int, containers);
        QFETCH(double, spare);
        QFETCH(unsigned, seed);
        QFETCH(bool, constructive);
        QFETCH(bool, finder);
        QFETCH(bool, branchAndBound);
        QFETCH(bool, prover);
        Volumes volumes;
        Containers boxes;
        planted(loads, containers, spare, seed, volumes, boxes);
        QVERIFY(!randomAttemptsSucceed(volumes, boxes, 300));

        ExactOptions options;
        options.constructive = constructive;
        options.finder = finder;
        options.branchAndBound = branchAndBound;
        options.prover = prover;
        options.solverDelay = std::chrono::milliseconds(0);
        const ExactResult r = exactSearch(volumes, boxes, {}, options);
        QCOMPARE(r.outcome, ExactOutcome::Found);
        QVERIFY(placesLikeTheProgram(volumes, boxes, r.placingOrder));
        QVERIFY(verifyPlacement(volumes, boxes, r.placingOrder));
        QCOMPARE(r.containerOf.size(), volumes.size());
        for (size_t c = 0; c < r.placingOrder.size(); ++c)
            for (std::int32_t b : r.placingOrder[c]) QCOMPARE(r.containerOf[size_t(b)], std::int32_t(c));
    }

    // Tables where no assignment exists, with the reason and its sentence.
    void provesImpossible_data() {
        QTest::addColumn<Volumes>("volumes");
        QTest::addColumn<Containers>("containers");
        QTest::addColumn<ExactReasonKind>("kind");
        QTest::addColumn<QString>("text");

        QTest::newRow("a load larger than every container that can take one")
            << Volumes{1, 7.5, 2} << Containers{{5, 3}, {6, 3}, {100, 0}} << ExactReasonKind::LoadTooLarge
            << "The load L2 (volume 7.5) is larger than the volume limit of every container that can still "
               "take "
               "a load.";
        // 15 loads of 51 into 10 containers of 100 with room for three loads
        // each: two never fit together, so only 10 loads can be placed.
        QTest::newRow("pigeonhole")
            << Volumes(15, 51) << Containers(10, ExactContainer{100, 3}) << ExactReasonKind::TooManyLoads
            << "Within their volume limits the containers can take only 10 of the 15 loads.";
        // Load limits 1 + 3 and volume 125 both suffice for four loads of 10,
        // but the small container takes only two of them.
        QTest::newRow("count and volume together: limits")
            << Volumes(4, 10) << Containers{{100, 1}, {25, 3}} << ExactReasonKind::TooManyLoads
            << "Within their volume limits the containers can take "
               "only 3 of the 4 loads.";
        // Three loads per container and 125.9 of 150.3 volume fit, but four
        // loads of 30.1 in three containers of 50.1 put two in one.
        QTest::newRow("count and volume together: solver")
            << Volumes{30.1, 1.1, 30.1, 1.1, 30.1, 1.1, 30.1, 1.1, 1.1}
            << Containers(3, ExactContainer{50.1, 3}) << ExactReasonKind::NoAssignment
            << "No assignment of all loads to the containers exists within both limits.";
        // The same in whole numbers: no three loads add up to more than 32 in
        // a container of 50, and 3 x 32 is less than the 125 of the loads.
        QTest::newRow("sums the loads reach")
            << Volumes{30, 1, 30, 1, 30, 1, 30, 1, 1} << Containers(3, ExactContainer{50, 3})
            << ExactReasonKind::TooLittleRoom
            << "The total volume of the loads (125) is larger than the most the containers can hold together "
               "(96): no set of loads within a container's load limit comes closer to its volume limit.";
        // Multiples of 7 into containers of 1,000: each holds at most 994.
        QTest::newRow("multiples of seven")
            <<
            [] {
                Volumes v(700, 14);
                v.insert(v.end(), 21, 7.0);
                return v;
            }()
            << Containers(10, ExactContainer{1000, 1000}) << ExactReasonKind::TooLittleRoom
            << "The total volume of the loads (9947) is larger than the most the containers can hold "
               "together "
               "(9940): no set of loads within a container's load limit comes closer to its volume limit.";
        // A container without load limit holds no volume.
        QTest::newRow("volume of the containers that can take a load")
            << Volumes{0.1, 0.1, 0.1, 0.1, 0.1, 0.1, 0.1, 0.1, 0.1, 0.1, 9}
            << Containers{{100, 0}, {9.5, 11}, {0.4, 5}} << ExactReasonKind::TooMuchVolume
            << "The total volume of the loads (10) is larger than the total volume limit of the containers "
               "that "
               "can take a load (9.9).";
    }
    void provesImpossible() {
        QFETCH(Volumes, volumes);
        QFETCH(Containers, containers);
        QFETCH(ExactReasonKind, kind);
        QFETCH(QString, text);
        const ExactResult r = exactSearch(volumes, containers);
        QCOMPARE(r.outcome, ExactOutcome::Impossible);
        QCOMPARE(r.reason.kind, kind);
        QVERIFY(r.placingOrder.empty());
        const QString name = r.reason.load >= 0 ? QString("L%1").arg(r.reason.load + 1) : QString();
        QCOMPARE(exactReasonText(r.reason, name, plat::FormatSettings{}, identity), text);
    }

    // Numbers in a reason follow the regional format and the format text
    // passes through the given translation.
    void reasonTextFormatsNumbers() {
        ExactReason r;
        r.kind = ExactReasonKind::LoadTooLarge;
        r.load = 0;
        r.volume = 7.5;
        const plat::FormatSettings comma{QLatin1Char(','), QLatin1Char(';')};
        QCOMPARE(exactReasonText(r, "Kiste", comma, [](const QString&) { return QString("[%s|%s]"); }),
                 QString("[Kiste|7,5]"));
    }

    // Tables that fit at exactly their limits are never called impossible;
    // where the program's own sums allow a placement, it is found.
    void exactFitIsNeverImpossible_data() {
        QTest::addColumn<Volumes>("volumes");
        QTest::addColumn<Containers>("containers");
        QTest::addColumn<bool>("placeable");

        QTest::newRow("1 + 2 into 3") << Volumes{1, 2} << Containers{{3, 2}} << true;
        QTest::newRow("three loads, load limit 3") << Volumes{1, 1, 1} << Containers{{3, 3}} << true;
        // 0.1 + 0.2 is 0.30000000000000004 in doubles: the program never
        // places both in 0.3, yet no proof may say so.
        QTest::newRow("0.1 + 0.2 into 0.3") << Volumes{0.1, 0.2} << Containers{{0.3, 2}} << false;
        QTest::newRow("0.1 + 0.2 into their double sum")
            << Volumes{0.1, 0.2} << Containers{{0.1 + 0.2, 2}} << true;
        QTest::newRow("ten times 0.1 into 1") << Volumes(10, 0.1) << Containers{{1, 10}} << true;
        QTest::newRow("0.2, 0.1, 0.7 into 1") << Volumes{0.2, 0.1, 0.7} << Containers{{1, 3}} << true;
        QTest::newRow("three thirds into 1") << Volumes(3, 1.0 / 3) << Containers{{1, 3}} << true;
        QTest::newRow("three 1E-9 into 3E-9") << Volumes(3, 1e-9) << Containers{{3e-9, 3}} << false;
        QTest::newRow("pigeonhole at its limit: 50s in pairs")
            << Volumes(15, 50) << Containers(10, ExactContainer{100, 3}) << true;
        QTest::newRow("large numbers at the limit")
            << Volumes{333333.333, 333333.333, 333333.334, 500000, 500000}
            << Containers{{1000000, 3}, {1000000, 2}} << true;
        QTest::newRow("exact fit needs the solver")
            << Volumes{30, 20, 25, 25, 10, 40, 15, 35} << Containers{{100, 4}, {100, 4}} << true;
        QTest::newRow("a load of volume 0 in a full container")
            << Volumes{5, 0} << Containers{{5, 2}} << true;
        QTest::newRow("infinite volume")
            << Volumes{std::numeric_limits<double>::infinity()} << Containers{{5, 2}} << false;
    }
    void exactFitIsNeverImpossible() {
        QFETCH(Volumes, volumes);
        QFETCH(Containers, containers);
        QFETCH(bool, placeable);
        for (bool solverOnly : {false, true}) {
            ExactOptions options;
            options.constructive = options.finder = !solverOnly;
            options.branchAndBound = solverOnly;
            options.solverDelay = std::chrono::milliseconds(0);
            const ExactResult r = exactSearch(volumes, containers, {}, options);
            QVERIFY2(r.outcome != ExactOutcome::Impossible, solverOnly ? "solver only" : "whole search");
            if (placeable) {
                QCOMPARE(r.outcome, ExactOutcome::Found);
                QVERIFY(placesLikeTheProgram(volumes, containers, r.placingOrder));
            } else {
                QCOMPARE(r.outcome, ExactOutcome::Unknown);
            }
        }
    }

    // The finder alone, on tight, exact-fit and rounding tables: whatever it
    // reports places every load in the program's arithmetic, in its order;
    // where the program's sums cannot place the loads, it reports nothing.
    // expect: 1 found, 0 nothing, -1 either (placeable in the program's
    // sums, but only at exactly the planted limits: a needle to find).
    void finderListsOnlyValidAssignments_data() {
        QTest::addColumn<Volumes>("volumes");
        QTest::addColumn<Containers>("containers");
        QTest::addColumn<int>("expect");
        Volumes tight;
        Containers tightBoxes;
        planted(200, 10, 0.01, 3, tight, tightBoxes);
        QTest::newRow("200 x 10, 1 % spare") << tight << tightBoxes << 1;
        Volumes exact;
        Containers exactBoxes;
        planted(60, 6, 0, 5, exact, exactBoxes);
        QTest::newRow("60 x 6 planted at exactly its limits") << exact << exactBoxes << -1;
        QTest::newRow("the only triples of 100")
            << Volumes{50, 30, 20, 45, 35, 20, 40, 40, 20, 48, 27, 25, 44, 31, 25}
            << Containers(5, ExactContainer{100, 3}) << 1;
        QTest::newRow("0.1 + 0.2 into 0.3") << Volumes{0.1, 0.2} << Containers{{0.3, 2}} << 0;
        QTest::newRow("0.1 + 0.2 into 0.3, or apart")
            << Volumes{0.1, 0.2, 0.3} << Containers{{0.3, 2}, {0.3, 2}} << 0;
        QTest::newRow("0.1 + 0.2 into their double sum")
            << Volumes{0.2, 0.1} << Containers{{0.1 + 0.2, 2}} << 1;
        QTest::newRow("ten times 0.1 into 1") << Volumes(10, 0.1) << Containers{{1, 10}} << 1;
        QTest::newRow("three thirds into 1") << Volumes(3, 1.0 / 3) << Containers{{1, 3}} << 1;
        QTest::newRow("three 1E-9 into 3E-9") << Volumes(3, 1e-9) << Containers{{3e-9, 3}} << 0;
        QTest::newRow("load limits of 0 and 1")
            << Volumes{5, 5, 5} << Containers{{100, 0}, {5, 1}, {5, 1}, {5, 1}, {100, 0}} << 1;
        QTest::newRow("one load over the count") << Volumes(4, 1) << Containers{{100, 1}, {100, 2}} << 0;
        QTest::newRow("negative and zero volumes") << Volumes{-2, 6, 0, 1} << Containers{{4, 3}, {1, 1}} << 1;
        // Mixed magnitudes: an empty container of a negative limit keeps its
        // limits; a container of 2e-9 beside a load of 2e15 still sees its
        // own excess, and a limit its sums round to is lowered below them.
        QTest::newRow("an empty container of a negative limit")
            << Volumes{0.6, 0.2} << Containers{{-2e-9, 3}, {1e15, 3}, {0.2, 1}} << 1;
        QTest::newRow("containers of 2e-9 beside a load of 2e15")
            << Volumes{4e-9, -6e-9, 2e15, 0.1} << Containers{{3e15, 1}, {2e-9, 3}, {0.9, 2}} << 1;
    }
    void finderListsOnlyValidAssignments() {
        QFETCH(Volumes, volumes);
        QFETCH(Containers, containers);
        QFETCH(int, expect);
        for (std::uint64_t seed : {1u, 2u, 3u}) {
            FinderOptions options;
            options.seed = seed;
            options.maxMoves = 100000;
            const FinderResult r = findAssignment(volumes, containers, options);
            if (expect >= 0) QCOMPARE(r.found, expect == 1);
            if (r.found) QVERIFY(placesLikeTheProgram(volumes, containers, r.placingOrder));
        }
    }

    // Containers that must each take exactly their load limit with no volume
    // to spare (whole numbers): the fill finds a plan the program's own
    // arithmetic accepts; one unit of spare anywhere, and it leaves the table
    // to the finder.
    // Also 300 loads cut into 100 containers at random (counts from 1 to
    // about 9), where filling container by container reaches dead ends and
    // the fill rebuilds a handful of containers at a time.
    void exactCountTablesAreFilled_data() {
        QTest::addColumn<int>("containerCount");
        QTest::addColumn<int>("loadCount");
        QTest::newRow("40 containers of 1 to 5 loads") << 40 << 0;
        QTest::newRow("300 loads into 100") << 100 << 300;
    }
    void exactCountTablesAreFilled() {
        QFETCH(int, containerCount);
        QFETCH(int, loadCount);
        for (std::uint64_t seed : {1u, 2u, 3u}) {
            std::mt19937_64 random(seed);
            Volumes volumes;
            Containers containers;
            std::vector<int> counts(size_t(containerCount), 1);
            for (int& count : counts)
                if (loadCount == 0) count = 1 + int(random() % 5);
            for (int i = containerCount; i < loadCount; ++i) ++counts[random() % counts.size()];
            for (const int count : counts) {
                double sum = 0;
                for (int j = 0; j < count; ++j) {
                    volumes.push_back(double(1 + random() % 1000));
                    sum += volumes.back();
                }
                containers.push_back({sum, count});
            }
            std::shuffle(volumes.begin(), volumes.end(), random);
            const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(20);
            const std::optional<PlacingOrder> order = fillExactCounts(volumes, containers, seed, until, {});
            QVERIFY(order);
            QVERIFY(placesLikeTheProgram(volumes, containers, *order));
            containers.front().volumeLimit += 1;
            QVERIFY(!fillExactCounts(volumes, containers, seed, until, {}));
        }
    }

    // The finder on part of the containers leaves the others empty, and the
    // same seed gives the same assignment.
    void finderOnSomeContainers() {
        Volumes volumes;
        Containers boxes;
        planted(100, 5, 0.01, 9, volumes, boxes);
        // Three more containers it must not use.
        boxes.insert(boxes.begin() + 2, 3, ExactContainer{1e6, 1000});
        FinderOptions options;
        options.seed = 42;
        options.containers = {0, 1, 5, 6, 7};
        const FinderResult r = findAssignment(volumes, boxes, options);
        QVERIFY(r.found);
        QVERIFY(placesLikeTheProgram(volumes, boxes, r.placingOrder));
        for (size_t c : {2, 3, 4}) QVERIFY(r.placingOrder[c].empty());
        QCOMPARE(findAssignment(volumes, boxes, options).placingOrder, r.placingOrder);
        // Without room for the loads in the containers allowed, nothing.
        options.containers = {2};
        options.maxMoves = 1000;
        boxes[2].loadLimit = 99;
        QVERIFY(!findAssignment(volumes, boxes, options).found);
    }

    // Planted tables of every shape (spare volume down to none, load limits
    // with spare loads or exactly the planted count, containers of limit 0)
    // are never called impossible, and the search finds their assignment.
    void plantedTablesAreNeverImpossible_data() {
        QTest::addColumn<int>("loads");
        QTest::addColumn<int>("containers");
        QTest::addColumn<double>("spare");
        QTest::addColumn<int>("extra");  // spare loads per load limit; -1: loads fall at random
        QTest::newRow("30 x 3, 0.2 %, count exact") << 30 << 3 << 0.002 << 0;
        QTest::newRow("200 x 10, 1 %") << 200 << 10 << 0.01 << 1;
        QTest::newRow("120 x 40, 0.2 %") << 120 << 40 << 0.002 << 0;
        QTest::newRow("80 x 80 at random, limit = planted") << 80 << 80 << 0.001 << -1;
        QTest::newRow("999 x 999 at random, limit = planted") << 999 << 999 << 0.001 << -1;
    }
    void plantedTablesAreNeverImpossible() {
        QFETCH(int, loads);
        QFETCH(int, containers);
        QFETCH(double, spare);
        QFETCH(int, extra);
        for (unsigned seed = 1; seed <= 8; ++seed) {
            Volumes volumes;
            Containers boxes;
            plantedAt(loads, containers, spare, extra, seed, volumes, boxes);
            const std::optional<ExactReason> proof = exactBoundsProof(volumes, boxes);
            QVERIFY2(!proof, qPrintable(QString("seed %1").arg(seed)));
            // The search below on the tables with spare loads; where each
            // load limit is exactly the planted count, the bounds only.
            if (extra < 0) continue;
            ExactOptions options;
            options.seed = seed;
            options.seconds = 120;  // only against a hang; the finder answers in milliseconds
            const ExactResult r = exactSearch(volumes, boxes, {}, options);
            QCOMPARE(r.outcome, ExactOutcome::Found);
            QVERIFY(placesLikeTheProgram(volumes, boxes, r.placingOrder));
        }
    }

    // On small tables of whole numbers every assignment can be tried: each
    // proof of the bounds must agree that none exists, and the finder must
    // find one wherever one exists.
    void boundsAgreeWithTryingEveryAssignment() {
        std::mt19937 gen(99);
        int proofs = 0;
        for (int round = 0; round < 3000; ++round) {
            const int n = 1 + int(gen() % 7), m = 1 + int(gen() % 3);
            Volumes volumes;
            Containers boxes;
            for (int i = 0; i < n; ++i) volumes.push_back(double(1 + gen() % 20));
            for (int c = 0; c < m; ++c) boxes.push_back({double(5 + gen() % 40), std::int32_t(gen() % 5)});
            const bool exists = someAssignmentExists(volumes, boxes);
            const std::optional<ExactReason> proof = exactBoundsProof(volumes, boxes);
            QVERIFY2(!(proof && exists), qPrintable(QString("round %1").arg(round)));
            proofs += proof.has_value();
            if (exists) {
                FinderOptions options;
                options.maxMoves = 100000;
                const FinderResult r = findAssignment(volumes, boxes, options);
                QVERIFY2(r.found, qPrintable(QString("round %1").arg(round)));
                QVERIFY(placesLikeTheProgram(volumes, boxes, r.placingOrder));
            }
        }
        QVERIFY(proofs > 0);
    }

    // A stop flag ends the finder between two moves, on the largest table.
    void stopEndsTheFinder() {
        Volumes volumes;
        Containers boxes;
        plantedAt(999, 999, 0.0, -1, 5, volumes, boxes);
        // One load more than the containers can count: the finder never ends
        // by itself.
        volumes.push_back(0.001);
        std::stop_source stop;
        std::atomic<bool> done{false};
        FinderResult r;
        std::thread search([&] {
            FinderOptions options;
            options.stop = stop.get_token();
            r = findAssignment(volumes, boxes, options);
            done = true;
        });
        QTest::qWait(50);
        QVERIFY(!done.load());
        stop.request_stop();
        QTRY_VERIFY(done.load());
        search.join();
        QVERIFY(!r.found);
        QVERIFY(r.moves > 0);
    }

    // Cancelling while both solver strategies run ends the search with Cancelled and
    // leaves no solver process behind; a flag set before the call stops it
    // before anything is tried.
    void cancelEndsTheSearch() {
        Volumes volumes;
        Containers boxes;
        planted(500, 20, 0.005, 11, volumes, boxes);
        for (int round = 0; round < 3; ++round) {
            std::stop_source cancel;
            std::atomic<bool> solving{false}, done{false};
            ExactResult r;
            ExactOptions options;
            options.constructive = false;
            options.finder = false;  // it would answer before the solver starts
            options.branchAndBound = true;
            options.onSolving = [&] { solving = true; };
            std::thread search([&] {
                r = exactSearch(volumes, boxes, cancel.get_token(), options);
                done = true;
            });
            QTRY_VERIFY(solving.load());
            cancel.request_stop();
            QTRY_VERIFY(done.load());
            search.join();
            QCOMPARE(r.outcome, ExactOutcome::Cancelled);
            QCOMPARE(::waitpid(-1, nullptr, WNOHANG), -1);
            QCOMPARE(errno, ECHILD);
        }
        std::stop_source cancel;
        cancel.request_stop();
        const ExactResult r = exactSearch(Volumes{1}, Containers{{1, 1}}, cancel.get_token());
        QCOMPARE(r.outcome, ExactOutcome::Cancelled);
    }
};

QTEST_GUILESS_MAIN(TestExactSearch)
#include "tst_exactsearch.moc"

// Weight, the third limit: the checks before a search, the searches and
// bounds with weights, the texts of their proofs, the files that carry weights
// only where a table has them, and the fill of a container by weight.
#include <QtTest>
#include <algorithm>
#include <functional>
#include <optional>
#include <random>

#include "core/engine/exactreasons.h"
#include "core/engine/exactsearch.h"
#include "core/engine/exacttables.h"
#include "core/engine/fewestbound.h"
#include "core/engine/fitfinder.h"
#include "core/engine/listing.h"
#include "core/engine/planner.h"
#include "core/exchange/tablefile.h"
#include "core/tables/checks.h"
#include "core/tables/fillbar.h"
#include "support/plantedtable.h"
#include "support/tablerows.h"

namespace {

const plat::FormatSettings kFs{};

std::vector<ExactContainer> containersOf(const PlantedTable& t) {
    std::vector<ExactContainer> out;
    for (size_t c = 0; c < t.limits.size(); ++c)
        out.push_back(
            {t.limits[c], t.loadLimits[c], t.weightLimits.empty() ? double(INFINITY) : t.weightLimits[c]});
    return out;
}

// Whether every load of a listed plan sits in a container within all three
// limits, summed as the program sums them.
bool withinAllLimits(const SearchOutcome& plan) {
    for (const LoadedContainer& box : plan.containers) {
        if (box.loadCount > box.loadLimit) return false;
        double volume = 0, weight = 0;
        for (std::int32_t s = 0; s < box.loadCount; ++s) {
            if (!(box.volumeLimit >= volume + box.loads[s].volume)) return false;
            if (!(box.weightLimit >= weight + box.loads[s].weight)) return false;
            volume = box.loads[s].volume + volume;
            weight = box.loads[s].weight + weight;
        }
    }
    return true;
}

// Every assignment of n loads to m containers, tried in turn: the fewest
// containers any assignment within all three limits uses, or none.
std::optional<int> fewestByTrying(const std::vector<double>& volumes, const std::vector<double>& weights,
                                  const std::vector<ExactContainer>& containers) {
    const size_t n = volumes.size(), m = containers.size();
    std::vector<std::int32_t> at(n, 0);
    std::optional<int> best;
    for (;;) {
        PlacingOrder order(m);
        for (size_t i = 0; i < n; ++i) order[size_t(at[i])].push_back(std::int32_t(i));
        bool fits = true;
        for (size_t c = 0; c < m && fits; ++c)
            fits = std::int32_t(order[c].size()) <= containers[c].loadLimit &&
                   orderToFit(volumes, weights, containers[c], order[c]);
        if (fits && verifyPlacement(volumes, weights, containers, order)) {
            const int used =
                int(std::count_if(order.begin(), order.end(), [](const auto& o) { return !o.empty(); }));
            best = best ? std::min(*best, used) : used;
        }
        size_t i = 0;
        while (i < n && ++at[i] == std::int32_t(m)) at[i++] = 0;
        if (i == n) return best;
    }
}

}  // namespace

class TestWeight : public QObject {
    Q_OBJECT

private slots:
    // The checks before a search, with weights: the first fault in table
    // order names its row; totals compare within the sums' rounding.
    void refusals_data() {
        QTest::addColumn<Loads>("loads");
        QTest::addColumn<Boxes>("boxes");
        QTest::addColumn<QString>("refusal");
        QTest::addColumn<QStringList>("args");
        const Boxes two = {{"X", "10", "5", "1000"}, {"Y", "10", "5", "1000"}};
        QTest::newRow("no weights") << Loads{{"A", "1"}} << Boxes{{"X", "10", "5"}} << QString()
                                    << QStringList();
        QTest::newRow("weights within the limits")
            << Loads{{"A", "1", "900"}, {"B", "1", "1100"}} << two << QString() << QStringList();
        QTest::newRow("too heavy in all")
            << Loads{{"A", "1", "1500"}, {"B", "1", "501"}} << two
            << QStringLiteral("Insufficient container weight limit!") << QStringList();
        QTest::newRow("one container without a limit carries any weight")
            << Loads{{"A", "1", "5000"}} << Boxes{{"X", "10", "5", "1000"}, {"Y", "10", "5", ""}} << QString()
            << QStringList();
        for (const char* bad : {"abc", "-1", "nan", "inf", "1e999"})
            QTest::newRow(qPrintable(QStringLiteral("weight %1").arg(bad)))
                << Loads{{"A", "1", "1"}, {"B", "1", bad}} << two
                << QStringLiteral("The weight of load %s (row %s) is not a number of 0 or more.")
                << QStringList{"B", "2"};
        QTest::newRow("weight limit -5")
            << Loads{{"A", "1", "1"}} << Boxes{{"X", "10", "5", "1000"}, {"Y", "10", "5", "-5"}}
            << QStringLiteral("The weight limit of container %s (row %s) is not a number of 0 or more.")
            << QStringList{"Y", "2"};
        QTest::newRow("negative volume limit")
            << Loads{{"A", "1"}} << Boxes{{"X", "5", "5"}, {"Y", "-1", "5"}}
            << QStringLiteral("The volume limit of container %s (row %s) is negative.")
            << QStringList{"Y", "2"};
        // The sums 0.1 + 0.2 + 0.3 differ in the last place by order; the
        // search settles it, not the check.
        QTest::newRow("totals equal up to rounding")
            << Loads{{"A", "0.1"}, {"B", "0.2"}, {"C", "0.3"}}
            << Boxes{{"X", "0.3", "1"}, {"Y", "0.2", "1"}, {"Z", "0.1", "1"}} << QString() << QStringList();
        QTest::newRow("volume short beyond rounding")
            << Loads{{"A", "0.1"}, {"B", "0.2"}, {"C", "0.3000001"}}
            << Boxes{{"X", "0.3", "1"}, {"Y", "0.2", "1"}, {"Z", "0.1", "1"}}
            << QStringLiteral("Insufficient container volume!") << QStringList();
    }
    void refusals() {
        QFETCH(Loads, loads);
        QFETCH(Boxes, boxes);
        QFETCH(QString, refusal);
        QFETCH(QStringList, args);
        QStringList filled;
        QCOMPARE(planning::refusalFor(loadCells(loads), boxCells(boxes), kFs, &filled), refusal);
        QCOMPARE(filled, args);
    }

    // Either order of the 0.1/0.2/0.3 table gets a plan.
    void roundingTablePlannedInEitherOrder() {
        const Loads loads = {{"A", "0.1"}, {"B", "0.2"}, {"C", "0.3"}};
        for (const Boxes& boxes : {Boxes{{"X", "0.3", "1"}, {"Y", "0.2", "1"}, {"Z", "0.1", "1"}},
                                   Boxes{{"Z", "0.1", "1"}, {"Y", "0.2", "1"}, {"X", "0.3", "1"}}}) {
            planning::PlanOptions options;
            options.repeatable = true;
            const planning::PlanOutcome out = planning::plan(loadCells(loads), boxCells(boxes), kFs, options);
            QCOMPARE(out.status, planning::PlanStatus::Success);
        }
    }

    // Every load fits every container by volume; only weight decides which
    // go together. The random attempts alone and with the exact search.
    void onlyWeightDecides() {
        const Loads loads = {{"A", "1", "700"}, {"B", "1", "700"}, {"C", "1", "300"}, {"D", "1", "300"}};
        const Boxes boxes = {{"X", "10", "2", "1000"}, {"Y", "10", "2", "1000"}};
        for (const bool exact : {false, true})
            for (std::uint64_t seed = 1; seed <= 20; ++seed) {
                planning::PlanOptions options;
                options.seed = seed;
                options.exactSearch = exact;
                options.repeatable = true;
                options.deadline = QDeadlineTimer(20000);
                const planning::PlanOutcome out =
                    planning::plan(loadCells(loads), boxCells(boxes), kFs, options);
                QCOMPARE(out.status, planning::PlanStatus::Success);
                QVERIFY(withinAllLimits(out.listing));
                for (const LoadedContainer& box : out.listing.containers) QCOMPARE(box.loadedWeight, 1000.0);
            }
    }

    // The proofs that name weight, and their sentences.
    void boundTexts_data() {
        QTest::addColumn<std::vector<double>>("volumes");
        QTest::addColumn<std::vector<double>>("weights");
        QTest::addColumn<QString>("reason");
        QTest::newRow("a load too heavy") << std::vector<double>{1, 1} << std::vector<double>{10, 1600}
                                          << QStringLiteral(
                                                 "The load L2 (weight 1600) is heavier than the weight "
                                                 "limit of every container that can still take a load.");
        QTest::newRow("too much weight")
            << std::vector<double>{1, 1, 1, 1} << std::vector<double>{500, 500, 500, 600}
            << QStringLiteral(
                   "The total weight of the loads (2100) is larger than the "
                   "total weight limit of the containers that can take a "
                   "load (2000).");
        QTest::newRow("count and weight")
            << std::vector<double>{1, 1, 1} << std::vector<double>{600, 600, 600}
            << QStringLiteral(
                   "Within their volume and weight limits the containers "
                   "can take only 2 of the 3 loads.");
        // Each load fits one container by volume and the other by weight.
        QTest::newRow("volume here, weight there")
            << std::vector<double>{9, 1} << std::vector<double>{900, 10}
            << QStringLiteral(
                   "No assignment of all loads to the containers exists within their volume, load and "
                   "weight limits.");
    }
    void boundTexts() {
        QFETCH(std::vector<double>, volumes);
        QFETCH(std::vector<double>, weights);
        QFETCH(QString, reason);
        std::vector<ExactContainer> containers = {{10, 5, 1000}, {10, 5, 1000}};
        if (QByteArray(QTest::currentDataTag()) == "volume here, weight there")
            containers = {{10, 5, 100}, {5, 5, 1000}};
        const std::optional<ExactReason> proof = exactBoundsProof(volumes, weights, containers);
        QVERIFY(proof);
        GridCells loads(tables::kLoadColumns);
        for (size_t i = 0; i < volumes.size(); ++i)
            loads.ref(tables::kLoadName, qint64(i) + 1) = QStringLiteral("L%1").arg(i + 1);
        ExactResult result;
        result.reason = *proof;
        QCOMPARE(exactReasonOf(result, loads, kFs, [](const QString& t) { return t; }), reason);
    }

    // Planted tables tight in volume and weight at once: the exact search
    // places them, and the plan holds in all three limits.
    void plantedTightInBoth_data() {
        QTest::addColumn<int>("loads");
        QTest::addColumn<int>("containers");
        QTest::addColumn<double>("spare");
        QTest::newRow("200 x 10, 1 %") << 200 << 10 << 0.01;
        QTest::newRow("500 x 20, 0.5 %") << 500 << 20 << 0.005;
    }
    void plantedTightInBoth() {
        QFETCH(int, loads);
        QFETCH(int, containers);
        QFETCH(double, spare);
        for (std::uint64_t seed = 1; seed <= 3; ++seed) {
            const PlantedTable t = plantWeightTable(loads, containers, spare, spare, 0, seed);
            ExactOptions options;
            options.seconds = 60;
            const ExactResult r = exactSearch(t.volumes, t.weights, containersOf(t), {}, options);
            QCOMPARE(r.outcome, ExactOutcome::Found);
            QVERIFY(verifyPlacement(t.volumes, t.weights, containersOf(t), r.placingOrder));
            // The same table without its weights fits in other ways, some of
            // them over a weight limit: weight did decide.
        }
    }

    // Small random tables against trying every assignment: a bound never
    // calls a table that has an assignment impossible, the finder never
    // returns a plan over a limit, and the fewest-containers bound never
    // exceeds the fewest any assignment uses.
    void soundAgainstTryingEverything() {
        std::mt19937_64 gen(20261218);
        std::uniform_int_distribution<int> loadsDist(1, 6), boxesDist(1, 3), countDist(0, 4);
        std::uniform_int_distribution<int> volumeDist(0, 10), weightDist(0, 12), limitDist(0, 20);
        int feasible = 0, infeasible = 0;
        for (int table = 0; table < 3000; ++table) {
            std::vector<double> volumes, weights;
            std::vector<ExactContainer> boxes;
            const int n = loadsDist(gen), m = boxesDist(gen);
            for (int i = 0; i < n; ++i) {
                volumes.push_back(volumeDist(gen) / 2.0);
                weights.push_back(weightDist(gen) * 10.0);
            }
            for (int c = 0; c < m; ++c)
                boxes.push_back({limitDist(gen) / 2.0, countDist(gen),
                                 gen() % 4 == 0 ? double(INFINITY) : limitDist(gen) * 10.0});
            const std::optional<int> fewest = fewestByTrying(volumes, weights, boxes);
            const std::optional<ExactReason> proof = exactBoundsProof(volumes, weights, boxes);
            const std::int32_t bound = fewestLowerBound(volumes, weights, boxes);
            FinderOptions finder;
            finder.seed = std::uint64_t(table);
            finder.maxMoves = 2000;
            const FinderResult found = findAssignment(volumes, weights, boxes, finder);
            const QByteArray where = QByteArray::number(table);
            if (found.found) QVERIFY2(verifyPlacement(volumes, weights, boxes, found.placingOrder), where);
            if (fewest) {
                ++feasible;
                QVERIFY2(!proof, where);
                QVERIFY2(bound <= *fewest, where);
            } else {
                ++infeasible;
                QVERIFY2(!found.found, where);
            }
            // The whole exact search, solver included, on the first few
            // hundred: it answers every one, and rightly.
            if (table < 300) {
                ExactOptions options;
                options.seconds = 30;
                const ExactResult r = exactSearch(volumes, weights, boxes, {}, options);
                QVERIFY2(r.outcome == (fewest ? ExactOutcome::Found : ExactOutcome::Impossible), where);
                if (fewest) QVERIFY2(verifyPlacement(volumes, weights, boxes, r.placingOrder), where);
            }
        }
        // Both kinds were met often.
        QVERIFY(feasible > 500 && infeasible > 500);
    }

    // Files: a table without weights is written exactly as before weights
    // existed; one weight anywhere adds the field to every line; the
    // results file likewise.
    void filesCarryWeightsOnlyWhereThere() {
        GridCells loads = loadCells({{"A", "1"}, {"B", "2"}});
        loads.ref(tables::kWidth, 1) = QStringLiteral("1");
        loads.ref(tables::kWidth, 2) = QStringLiteral("2");
        QCOMPARE(exchange::tableFileLines(loads, tables::kLoadColumns, QLatin1Char(',')),
                 (QStringList{"A,1,,,1", "B,2,,,2"}));
        loads.ref(tables::kWeight, 2) = QStringLiteral("750.5");
        QCOMPARE(exchange::tableFileLines(loads, tables::kLoadColumns, QLatin1Char(',')),
                 (QStringList{"A,1,,,1,", "B,2,,,2,750.5"}));
        GridCells boxes = boxCells({{"X", "10", "5"}});
        QCOMPARE(exchange::tableFileLines(boxes, tables::kContainerColumns, QLatin1Char(';')),
                 QStringList{"X;10;5"});
        boxes.ref(tables::kWeightLimit, 1) = QStringLiteral("28000");
        QCOMPARE(exchange::tableFileLines(boxes, tables::kContainerColumns, QLatin1Char(';')),
                 QStringList{"X;10;5;28000"});

        const QStringList header = {"C", "L", "V", "T", "W"};
        QCOMPARE(exchange::resultsFileLines(header, {{"X", "A", "1", "3"}}, QLatin1Char(',')),
                 (QStringList{"C,L,V,T", "X,A,1,3"}));
        QCOMPARE(exchange::resultsFileLines(header, {{"X", "A", "1", "3", ""}, {"X", "B", "2", "3", "7"}},
                                            QLatin1Char(',')),
                 (QStringList{"C,L,V,T,W", "X,A,1,3,", "X,B,2,3,7"}));
    }

    // The listing shows weights where the plan has any, and each
    // container's fill by weight in its tooltip.
    void listingAndFill() {
        LoadedContainer box;
        box.volumeLimit = 10;
        box.loadLimit = 2;
        box.weightLimit = 1000;
        box.loadCount = 2;
        box.loadedVolume = 2;
        box.loadedWeight = 800;
        box.loads = {{"A", 1, 300}, {"B", 1, 500}};
        const GridCells boxes = boxCells({{"X", "10", "2", "1000"}});
        const planning::Listing listing = planning::listAssignment({box}, 1, boxes, kFs);
        QCOMPARE(listing.rows.size(), 2);
        QCOMPARE(listing.rows[1][kResultWeightColumn], QStringLiteral("500"));
        QCOMPARE(fillToolTip("X", listing.fills[0], kFs),
                 QStringLiteral("X: 2 of 10 (20 %), 2 of 2 loads, 800 of 1000 kg (80 %)"));
        QCOMPARE(*weightFillFraction(listing.fills[0]), 0.8);

        // No weight anywhere: the column stays empty and the tooltip as it was.
        box.weightLimit = INFINITY;
        box.loadedWeight = 0;
        box.loads = {{"A", 1, 0}, {"B", 1, 0}};
        const GridCells plain = boxCells({{"X", "10", "2"}});
        const planning::Listing without = planning::listAssignment({box}, 1, plain, kFs);
        QVERIFY(without.rows[0][kResultWeightColumn].isEmpty());
        QCOMPARE(fillToolTip("X", without.fills[0], kFs), QStringLiteral("X: 2 of 10 (20 %), 2 of 2 loads"));
        QVERIFY(!weightFillFraction(without.fills[0]));
    }
};

QTEST_GUILESS_MAIN(TestWeight)
#include "tst_weight.moc"

// One calculation's race between the random attempts and the exact search:
// what decides it, over which tables, and what it hands back.
#include <QtTest>
#include <algorithm>
#include <atomic>
#include <numeric>
#include <random>

#include "core/engine/planrace.h"
#include "core/tables/tables.h"

Q_DECLARE_METATYPE(PlanRace::Decider)

namespace {

QStringList repeated(const QString& text, int n) {
    QStringList out;
    for (int i = 0; i < n; ++i) out.append(text);
    return out;
}

// Tables of loads (volume texts) and containers ("limit/count" texts).
struct Tables {
    GridCells loads{tables::kLoadColumns}, containers{tables::kContainerColumns};

    Tables(const QStringList& volumes, const QStringList& boxes) {
        for (qsizetype b = 1; b <= volumes.size(); ++b) {
            loads.ref(tables::kLoadName, b) = QStringLiteral("L%1").arg(b);
            loads.ref(tables::kVolume, b) = volumes[b - 1];
        }
        for (qsizetype c = 1; c <= boxes.size(); ++c) {
            const QStringList parts = boxes[c - 1].split('/');
            containers.ref(tables::kContainerName, c) = QStringLiteral("C%1").arg(c);
            containers.ref(tables::kVolumeLimit, c) = parts[0];
            containers.ref(tables::kLoadLimit, c) = parts[1];
        }
    }
};

// Fifteen loads for ten containers of 100 with room for three each: one of
// them too large for every container.
QStringList oneTooLarge() {
    return QStringList{"150"} + repeated("1", 14);
}

// Ten containers of 100 with room for three loads each, and thirty loads
// that fill them only as these ten triples: the random attempts all but
// never find it.
QStringList tightTriples() {
    const int triples[10][3] = {{50, 30, 20}, {45, 35, 20}, {40, 40, 20}, {48, 27, 25}, {44, 31, 25},
                                {42, 33, 25}, {39, 36, 25}, {47, 29, 24}, {46, 28, 26}, {41, 34, 25}};
    QStringList out;
    for (const auto& t : triples)
        for (int v : t) out.append(QString::number(v));
    std::mt19937 gen(4);
    std::shuffle(out.begin(), out.end(), gen);
    return out;
}
}  // namespace

class TestPlanRace : public QObject {
    Q_OBJECT

private slots:
    // newer: tables handed over before the attempts start, so that no
    // attempt mixes both (none when empty);
    // stopAtPoll: the poll before which the stop flag is set (0: never);
    // deadline: milliseconds (-1: none).
    void decides_data() {
        QTest::addColumn<QStringList>("loads");
        QTest::addColumn<QStringList>("boxes");
        QTest::addColumn<QStringList>("newer");
        QTest::addColumn<bool>("exact");
        QTest::addColumn<int>("stopAtPoll");
        QTest::addColumn<int>("deadline");
        QTest::addColumn<PlanRace::Decider>("decider");
        QTest::addColumn<QString>("reason");
        const QStringList tenBoxes = repeated("100/3", 10);

        QTest::newRow("a complete attempt")
            << QStringList{"1", "2"} << QStringList{"5/5"} << QStringList() << true << 0 << -1
            << PlanRace::Decider::CompleteAttempt << QString();
        QTest::newRow("newer tables the attempts fill")
            << oneTooLarge() << tenBoxes << repeated("1", 15) << true << 0 << -1
            << PlanRace::Decider::CompleteAttempt << QString();
        QTest::newRow("the exact search's assignment")
            << tightTriples() << tenBoxes << QStringList() << true << 0 << -1 << PlanRace::Decider::ExactFound
            << QString();
        QTest::newRow("a proof over the first tables")
            << oneTooLarge() << tenBoxes << QStringList() << true << 0 << -1
            << PlanRace::Decider::ExactImpossible
            << "The load L1 (volume 150) is larger than the volume limit of every container";
        QTest::newRow("a proof over the newer tables")
            << oneTooLarge() << tenBoxes << repeated("51", 15) << true << 0 << -1
            << PlanRace::Decider::ExactImpossible
            << "Within their volume limits the containers can take only 10 of the 15 loads.";
        QTest::newRow("the stop flag") << oneTooLarge() << tenBoxes << QStringList() << true << 1 << -1
                                       << PlanRace::Decider::Stopped << QString();
        // loadrix-plan reports a Ctrl+C as such even when the time is up too.
        QTest::newRow("the stop flag past the deadline")
            << oneTooLarge() << tenBoxes << QStringList() << false << 1 << 0 << PlanRace::Decider::Stopped
            << QString();
        QTest::newRow("the deadline, without the exact search")
            << oneTooLarge() << tenBoxes << QStringList() << false << 0 << 100 << PlanRace::Decider::Deadline
            << QString();
        // The exact search would prove it at its delay, after the deadline.
        QTest::newRow("the deadline before the exact search")
            << oneTooLarge() << tenBoxes << QStringList() << true << 0 << 0 << PlanRace::Decider::Deadline
            << QString();
    }
    void decides() {
        QFETCH(QStringList, loads);
        QFETCH(QStringList, boxes);
        QFETCH(QStringList, newer);
        QFETCH(bool, exact);
        QFETCH(int, stopAtPoll);
        QFETCH(int, deadline);
        QFETCH(PlanRace::Decider, decider);
        QFETCH(QString, reason);

        const Tables first(loads, boxes);
        const auto L = std::int32_t(loads.size());
        const auto C = std::int32_t(boxes.size());
        std::stop_source stop;
        PlanRace race(
            L, C, first.loads, first.containers, plat::FormatSettings{}, 12345,
            {.searchers = 2,
             .stop = stop.get_token(),
             .exact = exact,
             .deadline = deadline < 0 ? QDeadlineTimer(QDeadlineTimer::Forever) : QDeadlineTimer(deadline)});
        if (!newer.isEmpty()) {
            const Tables next(newer, boxes);
            race.setTables(next.loads, next.containers);
        }
        race.start();
        int polls = 0;
        while (!race.waitForAttempts(std::chrono::milliseconds(10))) {
            if (++polls == stopAtPoll) stop.request_stop();
            race.poll();
        }
        const PlanRace::Outcome out = race.finish();

        QCOMPARE(out.decider, decider);
        const QString told = race.reason();
        QVERIFY2(told.contains(reason), qPrintable(told));
        QCOMPARE(told.isEmpty(), reason.isEmpty());
        const bool complete =
            decider == PlanRace::Decider::CompleteAttempt || decider == PlanRace::Decider::ExactFound;
        QCOMPARE(out.listing.complete, complete);
        // The attempts are counted in every case, the exact search's
        // assignment included.
        QVERIFY(out.listing.attempts > 0);
        if (complete) {
            std::vector<std::int32_t> placed = out.listing.placedOrder;
            std::sort(placed.begin(), placed.end());
            std::vector<std::int32_t> all(static_cast<size_t>(L));
            std::iota(all.begin(), all.end(), 1);
            QVERIFY(placed == all);
        }
    }

    // With the bounds first, their proof ends the race before any attempt;
    // where they prove nothing the attempts run as always.
    void boundsFirst() {
        for (const bool impossible : {true, false}) {
            const Tables t(impossible ? repeated("51", 15) : QStringList{"1", "2"},
                           impossible ? repeated("100/3", 10) : QStringList{"5/5"});
            const auto L = std::int32_t(impossible ? 15 : 2);
            const auto C = std::int32_t(impossible ? 10 : 1);
            PlanRace race(L, C, t.loads, t.containers, plat::FormatSettings{}, 7,
                          {.searchers = 2, .boundsFirst = true});
            race.start();
            while (!race.waitForAttempts(std::chrono::milliseconds(10))) race.poll();
            const PlanRace::Outcome out = race.finish();
            if (impossible) {
                QCOMPARE(out.decider, PlanRace::Decider::ExactImpossible);
                QCOMPARE(out.listing.attempts, std::int64_t(0));
                QCOMPARE(race.reason(),
                         QStringLiteral(
                             "Within their volume limits the containers can take only 10 of the 15 loads."));
            } else {
                QCOMPARE(out.decider, PlanRace::Decider::CompleteAttempt);
                QVERIFY(out.listing.attempts > 0);
            }
        }
    }

    // With the attempts first (a repeatable run: one searcher, a given
    // seed), the same seed gives the same decider and the same plan every
    // time, though the exact search answers at once: a loose table is the
    // attempts', a table they all but never fill the exact search's.
    void attemptsFirstRepeatsItself_data() {
        QTest::addColumn<QStringList>("loads");
        QTest::addColumn<QStringList>("boxes");
        QTest::addColumn<PlanRace::Decider>("decider");
        // The built-in example: the exact search's best fit answers in
        // microseconds, the attempts in tens of them.
        QTest::newRow("sample") << QStringList{"6.525", "1.365", "5.508",  "2.8215", "1.89",    "2.94",
                                               "1.89",  "6.21",  "8.1345", "7.396",  "2.2785",  "1.9845",
                                               "3.7",   "3.822", "6.171",  "3.276",  "1.97625", "2.023"}
                                << repeated("10.5/4", 7) << PlanRace::Decider::CompleteAttempt;
        QTest::newRow("tight triples")
            << tightTriples() << repeated("100/3", 10) << PlanRace::Decider::ExactFound;
    }
    void attemptsFirstRepeatsItself() {
        QFETCH(QStringList, loads);
        QFETCH(QStringList, boxes);
        QFETCH(PlanRace::Decider, decider);
        const Tables t(loads, boxes);
        std::vector<std::int32_t> first;
        for (int run = 0; run < 8; ++run) {
            PlanRace race(std::int32_t(loads.size()), std::int32_t(boxes.size()), t.loads, t.containers,
                          plat::FormatSettings{}, 99,
                          {.searchers = 1, .exactDelay = std::chrono::milliseconds(0), .attemptsFirst = 50});
            race.start();
            while (!race.waitForAttempts(std::chrono::milliseconds(10))) race.poll();
            const PlanRace::Outcome out = race.finish();
            QCOMPARE(out.decider, decider);
            if (run == 0) first = out.listing.placedOrder;
            QCOMPARE(out.listing.placedOrder, first);
        }
    }
};

QTEST_GUILESS_MAIN(TestPlanRace)
#include "tst_planrace.moc"

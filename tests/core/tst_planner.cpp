// The planning core without a window: the whole calculation through the
// window's calculation object and its signals, the four checks, listing and
// table files.
#include <QSignalSpy>
#include <QtTest>

#include "core/engine/calculation.h"
#include "core/engine/listing.h"
#include "core/exchange/tablefile.h"
#include "core/tables/checks.h"
#include "core/tables/gridmodel.h"
#include "core/tables/sample.h"
#include "core/tables/tables.h"

namespace {
// Two tables and a calculation over them, with what it reports.
struct Calculated {
    Calculated()
        : loads(tables::kLoadColumns),
          containers(tables::kContainerColumns),
          calculation(loads, containers) {
        // Counts every searching signal, so that the checks test can show a refused calculation
        // never began a search.
        QObject::connect(&calculation, &Calculation::searching, [this] { ++searching; });
        // Each outcome is appended rather than kept alone, so a test can require exactly one
        // finished signal per calculation; the bool argument of finished and failed is ignored.
        QObject::connect(&calculation, &Calculation::finished,
                         [this](const planning::PlanOutcome& o, bool) { outcomes.append(o); });
        QObject::connect(&calculation, &Calculation::failed,
                         [this](const QString& message, bool) { failures.append(message); });
    }

    // Runs one calculation to its reported end.
    void calculate() {
        // Set before each start, so every run of the test begins from the same given seed.
        Calculation::fixNextSeed(4242);
        QVERIFY(calculation.start(plat::FormatSettings{}, {}));
        // QTRY_VERIFY_WITH_TIMEOUT keeps the event loop turning while it waits, up to 20000 ms, so
        // the calculation's signals reach the lambdas above before this returns.
        QTRY_VERIFY_WITH_TIMEOUT(!calculation.running(), 20000);
    }

    // Declared before calculation, so both models exist when the constructor's initializer hands
    // them to the Calculation.
    GridModel loads, containers;
    Calculation calculation;
    int searching = 0;
    QList<planning::PlanOutcome> outcomes;
    QStringList failures;
};

// List row r goes to model row r + 1, and its i-th text goes to column columns[i]. For example,
// {{"A", "6"}} with {kLoadName, kVolume} sets row 1 to name A and volume 6. A row shorter than
// columns writes empty text, because value(i) returns an empty string past the end.
void setRows(GridModel& model, const QList<QStringList>& rows, const QList<int>& columns) {
    for (int r = 0; r < rows.size(); ++r)
        for (int i = 0; i < columns.size(); ++i) model.setCell(columns[i], r + 1, rows[r].value(i));
}
}  // namespace

class TestPlanner : public QObject {
    Q_OBJECT

private slots:
    // The sample, start to end: success, every load listed once, each
    // container within both limits.
    void sampleCalculatesToSuccess() {
        Calculated c;
        planning::writeSampleValues(c.loads, c.containers, plat::FormatSettings{});
        c.calculate();
        QVERIFY(c.failures.isEmpty());
        QCOMPARE(c.outcomes.size(), 1);
        const planning::PlanOutcome& outcome = c.outcomes[0];
        QCOMPARE(outcome.status, planning::PlanStatus::Success);
        QCOMPARE(planning::successText(outcome, {}), QStringLiteral("Success"));
        const planning::Listing listing = planning::listAssignment(
            outcome.listing.containers, outcome.containerCount, c.containers.cells(), plat::FormatSettings{});
        // One listing row and one fill per load; the 18 distinct names checked below show that no
        // load is listed twice.
        QCOMPARE(listing.rows.size(), 18);
        QCOMPARE(listing.fills.size(), 18);
        QMap<QString, double> volume;
        QMap<QString, int> count;
        QSet<QString> loads;
        // Rows are grouped by container (column 0), and volume (column 2) and load count are
        // summed for each.
        for (const ResultRow& row : std::as_const(listing.rows)) {
            volume[row[0]] += row[2].toDouble();
            ++count[row[0]];
            loads.insert(row[1]);
        }
        QCOMPARE(loads.size(), 18);
        for (auto it = volume.cbegin(); it != volume.cend(); ++it) {
            // Each container may hold at most 10.5 of volume and at most 4 loads.
            QVERIFY(it.value() <= 10.5);
            QVERIFY(count[it.key()] <= 4);
        }
    }

    void checks_data() {
        QTest::addColumn<QList<QStringList>>("loads");
        QTest::addColumn<QList<QStringList>>("containers");
        QTest::addColumn<QString>("refusal");
        using Rows = QList<QStringList>;
        QTest::newRow("no loads") << Rows{} << Rows{{"K", "3", "3"}} << "Please add loads!";
        QTest::newRow("no containers") << Rows{{"A", "1"}} << Rows{} << "Please add containers!";
        // Load volume 6 + 4 = 10 exceeds the container total 5 + 4.99 = 9.99.
        QTest::newRow("volume 10 against 9.99")
            << Rows{{"A", "6"}, {"B", "4"}} << Rows{{"K", "5", "5"}, {"L", "4.99", "5"}}
            << "Insufficient container volume!";
        // Three loads against one container whose load limit is 2.
        QTest::newRow("load limit 2 for 3 loads") << Rows{{"A", "1"}, {"B", "1"}, {"C", "1"}}
                                                  << Rows{{"K", "3", "2"}} << "Insufficient load limit!";
        // The two limits together, 2 × 2147483647, pass the range of a 32-bit int. The row expects
        // no refusal, so the load-limit check must not count this as too few.
        QTest::newRow("limits wrap no total")
            << Rows{{"A", "1"}, {"B", "1"}} << Rows{{"K", "3", "2147483647"}, {"L", "3", "2147483647"}} << "";
        // A total volume of 10 against 10 passes, so the volume check allows equality.
        QTest::newRow("exact volume passes")
            << Rows{{"A", "6"}, {"B", "4"}} << Rows{{"K", "6", "5"}, {"L", "4", "5"}} << "";
        // Checked in order: no loads wins over no containers.
        QTest::newRow("both empty") << Rows{} << Rows{} << "Please add loads!";
    }
    // The checks as a function, and through a calculation: a refusal
    // reports the check's text and nothing else.
    void checks() {
        QFETCH(QList<QStringList>, loads);
        QFETCH(QList<QStringList>, containers);
        QFETCH(QString, refusal);
        Calculated c;
        setRows(c.loads, loads, {tables::kLoadName, tables::kVolume});
        setRows(c.containers, containers, {tables::kContainerName, tables::kVolumeLimit, tables::kLoadLimit});
        QCOMPARE(planning::refusalFor(c.loads.cells(), c.containers.cells(), plat::FormatSettings{}),
                 refusal);
        // Only refused tables go on to a calculation; passing tables would start a real search.
        if (refusal.isEmpty()) return;
        c.calculate();
        QCOMPARE(c.outcomes.size(), 1);
        QCOMPARE(c.outcomes[0].status, planning::PlanStatus::Refused);
        QCOMPARE(c.outcomes[0].refusal, refusal);
        // No searching signal shows the refusal came before any search began.
        QCOMPARE(c.searching, 0);
        QVERIFY(c.failures.isEmpty());
    }

    void unreadableLimits_data() {
        QTest::addColumn<QList<QStringList>>("containers");
        QTest::addColumn<qint64>("row");
        QTest::addColumn<QString>("message");
        using Rows = QList<QStringList>;
        // Row 0 with empty text means no unreadable limit; a load limit of 0 reads as valid.
        QTest::newRow("all fine") << Rows{{"K", "1.5", "0"}, {"L", "2", "3"}} << qint64(0) << "";
        // The reported row is the model row: list index 1 plus 1 gives 2.
        QTest::newRow("word as volume limit") << Rows{{"K", "1", "1"}, {"L", "five", "1"}} << qint64(2)
                                              << "'five' is not a valid floating point value";
        QTest::newRow("empty load limit")
            << Rows{{"K", "1", ""}} << qint64(1) << "'' is not a valid integer value";
        // -1 is readable as an integer but out of range for a load limit.
        QTest::newRow("negative load limit") << Rows{{"K", "1", "-1"}} << qint64(1) << "Range check error";
        // Rows after the first empty name are not containers.
        QTest::newRow("after the list") << Rows{{"K", "1", "1"}, {"", "x", "x"}} << qint64(0) << "";
    }
    void unreadableLimits() {
        QFETCH(QList<QStringList>, containers);
        QFETCH(qint64, row);
        QFETCH(QString, message);
        GridModel model(tables::kContainerColumns);
        setRows(model, containers, {tables::kContainerName, tables::kVolumeLimit, tables::kLoadLimit});
        const planning::LimitError error =
            planning::firstUnreadableLimit(model.cells(), plat::FormatSettings{});
        QCOMPARE(error.row, row);
        QCOMPARE(error.message, message);
    }

    // A stop before the first attempt leaves no containers: nothing listed.
    void listingOfAnEmptyResult() {
        GridModel model(tables::kContainerColumns);
        setRows(model, {{"K", "5", "5"}}, {tables::kContainerName, tables::kVolumeLimit, tables::kLoadLimit});
        // An empty container list with a count of 1 must list nothing, not fail.
        QVERIFY(planning::listAssignment({}, 1, model.cells(), plat::FormatSettings{}).rows.isEmpty());
    }

    void readingTableText_data() {
        QTest::addColumn<QString>("text");
        QTest::addColumn<int>("rows");
        QTest::addColumn<QList<qsizetype>>("lines");
        QTest::addColumn<qsizetype>("emptyLine");
        // lines gives the text line each row starts on; "\r\n" counts as a single line break.
        QTest::newRow("plain") << "a,1\r\nb,2\r\n" << 2 << QList<qsizetype>{1, 2} << qsizetype(0);
        QTest::newRow("quoted line break")
            << "\"a\nb\",1\nc,2" << 2 << QList<qsizetype>{1, 3} << qsizetype(0);
        QTest::newRow("empty line stops") << "a,1\n\nb,2\n" << 1 << QList<qsizetype>{1} << qsizetype(2);
        // Empty text yields no rows, and emptyLine stays 0.
        QTest::newRow("no lines") << "" << 0 << QList<qsizetype>{} << qsizetype(0);
    }
    void readingTableText() {
        QFETCH(QString, text);
        QFETCH(int, rows);
        QFETCH(QList<qsizetype>, lines);
        QFETCH(qsizetype, emptyLine);
        const exchange::TableRead read = exchange::readTableText(text, QLatin1Char(','));
        QCOMPARE(read.rows.size(), rows);
        QCOMPARE(read.lines, lines);
        QCOMPARE(read.emptyLine, emptyLine);
        QCOMPARE(read.notLoaded, qsizetype(0));
    }

    void moreLinesThanRows() {
        QString text;
        for (int i = 1; i <= 1003; ++i) text += QStringLiteral("L%1,1\n").arg(i);
        const exchange::TableRead read = exchange::readTableText(text, QLatin1Char(','));
        QCOMPARE(read.rows.size(), 999);
        QCOMPARE(read.notLoaded, qsizetype(4));
        QCOMPARE(read.firstNotLoadedLine, qsizetype(1000));
    }
};

QTEST_GUILESS_MAIN(TestPlanner)
#include "tst_planner.moc"

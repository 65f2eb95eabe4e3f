// The planning core without a window: the whole calculation through the
// calculator's view interface, the four checks, listing and table files.
#include <QtTest>

#include "core/exchange/tablefile.h"
#include "core/planning/calculator.h"
#include "core/planning/calculatorview.h"
#include "core/planning/checks.h"
#include "core/planning/grid.h"
#include "core/planning/listing.h"
#include "core/planning/sample.h"
#include "core/planning/tables.h"

namespace {
// A view that records what the calculator shows, living on the test's thread.
class RecordingView : public QObject, public CalculatorView {
public:
    RecordingView() : loads(tables::kBlockColumns), containers(tables::kContainerColumns) {}

    QObject* handOverContext() override { return this; }
    const GridCells& loadCells() const override { return loads.cells(); }
    const GridCells& containerCells() const override { return containers.cells(); }
    quint64 loadChanges() const override { return loads.changeCount(); }
    quint64 containerChanges() const override { return containers.changeCount(); }
    void showBusyLook() override { looks.append("busy"); }
    void showIdleLook() override { looks.append("idle"); }
    void showWarning(const QString& text) override { warnings.append(text); }
    void clearResults() override { rows.clear(); }
    void addResults(const QVector<ResultRow>& r, const QVector<ContainerFill>& f) override {
        rows += r;
        fills += f;
    }
    void setCalculatorStatus(const QString& text) override { status = text; }
    void setBusyCursor() override { ++cursors; }
    void restoreCursor() override { cursors = 0; }

    GridModel loads, containers;
    QStringList looks, warnings;
    QVector<ResultRow> rows;
    QVector<ContainerFill> fills;
    QString status;
    int cursors = 0;
};

void setRows(GridModel& model, const QList<QStringList>& rows, const QList<int>& columns) {
    for (int r = 0; r < rows.size(); ++r)
        for (int i = 0; i < columns.size(); ++i) model.setCell(columns[i], r + 1, rows[r].value(i));
}

void calculate(RecordingView& view) {
    TCalculator calc(view, plat::FormatSettings{}, 4242);
    calc.start();
    // The hand-overs need this thread's event loop.
    QTRY_VERIFY_WITH_TIMEOUT(calc.isFinished(), 20000);
}
}  // namespace

class TestPlanner : public QObject {
    Q_OBJECT

private slots:
    void init() { StopRequested.store(false); }

    // The sample, start to end: success, every load listed once, each
    // container within both limits.
    void sampleCalculatesToSuccess() {
        RecordingView view;
        planning::writeSampleValues(view.loads, view.containers, plat::FormatSettings{});
        calculate(view);
        QVERIFY(view.warnings.isEmpty());
        QCOMPARE(view.looks, QStringList({"busy", "idle"}));
        QCOMPARE(view.status, QStringLiteral("Success"));
        QCOMPARE(view.cursors, 0);
        QCOMPARE(view.rows.size(), 18);
        QCOMPARE(view.fills.size(), 18);
        QMap<QString, double> volume;
        QMap<QString, int> count;
        QSet<QString> loads;
        for (const ResultRow& row : std::as_const(view.rows)) {
            volume[row[0]] += row[2].toDouble();
            ++count[row[0]];
            loads.insert(row[1]);
        }
        QCOMPARE(loads.size(), 18);
        for (auto it = volume.cbegin(); it != volume.cend(); ++it) {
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
        QTest::newRow("volume 10 against 9.99")
            << Rows{{"A", "6"}, {"B", "4"}} << Rows{{"K", "5", "5"}, {"L", "4.99", "5"}}
            << "Insufficient container volume!";
        QTest::newRow("load limit 2 for 3 loads") << Rows{{"A", "1"}, {"B", "1"}, {"C", "1"}}
                                                  << Rows{{"K", "3", "2"}} << "Insufficient load limit!";
        QTest::newRow("limits wrap no total")
            << Rows{{"A", "1"}, {"B", "1"}} << Rows{{"K", "3", "2147483647"}, {"L", "3", "2147483647"}} << "";
        QTest::newRow("exact volume passes")
            << Rows{{"A", "6"}, {"B", "4"}} << Rows{{"K", "6", "5"}, {"L", "4", "5"}} << "";
        // Checked in order: no loads wins over no containers.
        QTest::newRow("both empty") << Rows{} << Rows{} << "Please add loads!";
    }
    // The checks as a function, and through a calculation: a refusal shows
    // the warning and nothing else.
    void checks() {
        QFETCH(QList<QStringList>, loads);
        QFETCH(QList<QStringList>, containers);
        QFETCH(QString, refusal);
        RecordingView view;
        setRows(view.loads, loads, {tables::kBlockName, tables::kVolume});
        setRows(view.containers, containers,
                {tables::kContainerName, tables::kVolumeLimit, tables::kLoadLimit});
        QCOMPARE(planning::refusalFor(view.loads.cells(), view.containers.cells(), plat::FormatSettings{}),
                 refusal);
        if (refusal.isEmpty()) return;
        view.status = "before";
        calculate(view);
        QCOMPARE(view.warnings, QStringList{refusal});
        QVERIFY(view.looks.isEmpty());
        QCOMPARE(view.status, QStringLiteral("before"));
    }

    void unreadableLimits_data() {
        QTest::addColumn<QList<QStringList>>("containers");
        QTest::addColumn<qint64>("row");
        QTest::addColumn<QString>("message");
        using Rows = QList<QStringList>;
        QTest::newRow("all fine") << Rows{{"K", "1.5", "0"}, {"L", "2", "3"}} << qint64(0) << "";
        QTest::newRow("word as volume limit") << Rows{{"K", "1", "1"}, {"L", "five", "1"}} << qint64(2)
                                              << "'five' is not a valid floating point value";
        QTest::newRow("empty load limit")
            << Rows{{"K", "1", ""}} << qint64(1) << "'' is not a valid integer value";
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
        QVERIFY(planning::listAssignment({}, 1, model.cells(), plat::FormatSettings{}).rows.isEmpty());
    }

    void readingTableText_data() {
        QTest::addColumn<QString>("text");
        QTest::addColumn<int>("rows");
        QTest::addColumn<QList<qsizetype>>("lines");
        QTest::addColumn<qsizetype>("emptyLine");
        QTest::newRow("plain") << "a,1\r\nb,2\r\n" << 2 << QList<qsizetype>{1, 2} << qsizetype(0);
        QTest::newRow("quoted line break")
            << "\"a\nb\",1\nc,2" << 2 << QList<qsizetype>{1, 3} << qsizetype(0);
        QTest::newRow("empty line stops") << "a,1\n\nb,2\n" << 1 << QList<qsizetype>{1} << qsizetype(2);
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

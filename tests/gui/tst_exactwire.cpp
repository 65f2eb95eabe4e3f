// The exact search inside a calculation started from the window: what it
// finds is listed like a successful attempt, what it proves impossible ends
// the calculation with the reason, STOP and closing end it, and its switch in
// the Help menu turns it off for good.
#include <sys/wait.h>

#include <QAction>
#include <QFile>
#include <QMenu>
#include <QProgressBar>
#include <QPushButton>
#include <QtTest>
#include <cerrno>
#include <random>

#include "core/engine/calculation.h"
#include "core/engine/exactrace.h"
#include "core/engine/searchsampler.h"
#include "core/i18n/catalogue.h"
#include "core/startup.h"
#include "core/tables/tables.h"
#include "gui/mainwindow/mainwindow.h"
#include "gui/platform/userio.h"
#include "support/calculation.h"
#include "support/drawbydraw.h"
#include "support/formparts.h"
#include "support/recordinguserio.h"
#include "support/startedform.h"
#include "support/tablerows.h"

namespace {

const QString kShipped = QStringLiteral(LOADRIX_SOURCE_DIR "/Languages");

// Ten containers of 100 with room for three loads each, and thirty loads
// that fill them only as these ten triples: one arrangement in a vast number.
void tightTable(Loads& loads, Boxes& boxes) {
    const int triples[10][3] = {{50, 30, 20}, {45, 35, 20}, {40, 40, 20}, {48, 27, 25}, {44, 31, 25},
                                {42, 33, 25}, {39, 36, 25}, {47, 29, 24}, {46, 28, 26}, {41, 34, 25}};
    std::vector<int> volumes;
    for (const auto& t : triples) volumes.insert(volumes.end(), std::begin(t), std::end(t));
    std::mt19937 gen(4);
    std::shuffle(volumes.begin(), volumes.end(), gen);
    for (size_t i = 0; i < volumes.size(); ++i)
        loads.append({QString("Crate %1").arg(i + 1), QString::number(volumes[i])});
    for (int c = 1; c <= 10; ++c) boxes.append({QString("Box %1").arg(c), "100", "3"});
}

// Sixty containers of 1 and loads of 0.6 and 0.3: no container holds more
// than 0.9 of them, so the loads (54.9) never fit in 60 x 0.9, yet volume (60),
// count (600) and every bound allow them. The finder finds nothing and the
// solver searches for a long time.
void hardTable(Loads& loads, Boxes& boxes) {
    for (int i = 0; i < 123; ++i) loads.append({QString("L%1").arg(i + 1), i < 60 ? "0.6" : "0.3"});
    for (int c = 0; c < 60; ++c) boxes.append({QString("C%1").arg(c + 1), "1", "10"});
}

// The listed rows respect both limits of every container: per container no
// more rows than its load limit, and its loads, summed in the listed order,
// within its volume limit and equal to the total shown on its rows.
void verifyRowsWithinLimits(const MainWindow& form, const Boxes& boxes) {
    QHash<QString, int> count;
    QHash<QString, double> sum;
    for (const ResultRow& row : part<ResultsModel>(form, "resultsModel")->rows()) {
        const QString box = row[0];
        ++count[box];
        sum[box] = row[2].toDouble() + sum[box];
    }
    for (const auto& b : boxes) {
        QVERIFY2(count.value(b.name) <= b.count.toInt(), qPrintable(b.name));
        QVERIFY2(sum.value(b.name) <= b.limit.toDouble(), qPrintable(b.name));
    }
    for (const ResultRow& row : part<ResultsModel>(form, "resultsModel")->rows())
        QCOMPARE(row[3].toDouble(), sum.value(row[0]));
}

void expectNoSolverProcess() {
    QCOMPARE(::waitpid(-1, nullptr, WNOHANG), -1);
    QCOMPARE(errno, ECHILD);
}

// Fewest Containers on for this window only; the settings file is left alone.
void fewestContainersOn(MainWindow& form) {
    part<QAction>(form, "fewestContainersAction")->setChecked(true);
}

// Loads of 39.29 in all for containers of 10.03: the bounds say 4 are
// needed, 5 are (no four containers take them, as trying every placement
// shows). Containers of five sizes (four of them a little smaller) keep the
// exact search from deciding the count kind by kind, so the bound stays at 4.
Loads gapLoads() {
    Loads loads;
    int n = 0;
    for (const char* v : {"5.91", "5.51", "5.11", "5.01", "4.91", "3.91", "3.11", "3.11", "2.71"})
        loads.append({QStringLiteral("L%1").arg(++n), QString::fromLatin1(v)});
    return loads;
}
Boxes gapBoxes() {
    Boxes boxes;
    int n = 0;
    for (const char* v : {"10.03", "10.03", "10.03", "10.03", "10.03", "10.02", "10.01", "10.00", "9.99"})
        boxes.append({QStringLiteral("K%1").arg(++n), QString::fromLatin1(v), QStringLiteral("8")});
    return boxes;
}

// The listed plan keeps both limits of every container; the names of the
// containers used.
QStringList checkedContainers(const MainWindow& form, const Boxes& boxes) {
    QMap<QString, double> volume;
    QMap<QString, int> count;
    for (const ResultRow& row : part<ResultsModel>(form, "resultsModel")->rows()) {
        volume[row[0]] += row[2].toDouble();
        ++count[row[0]];
    }
    for (const Box& b : boxes)
        if (count.contains(b.name) &&
            (volume[b.name] > b.limit.toDouble() + 1e-9 || count[b.name] > b.count.toInt()))
            return {QStringLiteral("over the limits: ") + b.name};
    return count.keys();
}
}  // namespace

class TestExactWire : public QObject {
    Q_OBJECT
    plat::InstalledRecorder io;

private slots:
    void init() {
        io.reset();
        Calculation::fixNextSeed(12345);
        // Every window starts with the switch as a new user has it: on.
        QFile::remove(startShowingErrors()->dataFolder + QStringLiteral("settings.ini"));
    }
    void cleanup() { LoadLanguageIn(kShipped, QString(), 1033); }

    // The random attempts miss the tight table (the same seed, many
    // attempts); the exact search finds it, and it is listed like a
    // successful attempt.
    void tightTableIsFoundAndListed() {
        Loads loads;
        Boxes boxes;
        tightTable(loads, boxes);
        {
            FixedTableSource src(loadCells(loads), boxCells(boxes));
            SearchSampler sampler(src, plat::FormatSettings{}, 12345);
            for (int a = 0; a < 200000; ++a) QVERIFY(!sampler.attempt(30, 10));
        }

        StartedForm form;
        fill(form, loads, boxes);
        part<QPushButton>(form, "calculateButton")->click();
        QTRY_VERIFY_WITH_TIMEOUT(!form.calculationActive(), 60000);
        QCOMPARE(form.statusText(0), QStringLiteral("Success"));
        QVERIFY(io.messages.isEmpty());
        QCOMPARE(part<ResultsModel>(form, "resultsModel")->rowCount(), 30);
        verifyRowsWithinLimits(form, boxes);
        QStringList names = resultColumn(form, 1), expected;
        for (const auto& l : loads) expected.append(l.name);
        names.sort();
        expected.sort();
        QCOMPARE(names, expected);
        // The calculator's state is that of a complete attempt, as Save
        // Results and the load accessors read it.
        const std::vector<std::int32_t>& placedOrder = form.calculation()->lastOutcome().listing.placedOrder;
        QCOMPARE(placedOrder.size(), size_t(30));
        QStringList placed;
        for (std::int32_t n : placedOrder) placed.append(form.loadName(n));
        QCOMPARE(resultColumn(form, 1), placed);
        QVERIFY(part<QPushButton>(form, "saveResultsButton")->isEnabled());
        QCOMPARE(part<QPushButton>(form, "calculateButton")->text(), QStringLiteral("Calculate"));
        QVERIFY(part<QProgressBar>(form, "progressBar")->isHidden());
        QVERIFY(!QApplication::overrideCursor());
        expectNoSolverProcess();
    }

    // Tables no assignment fits end the calculation: the last attempt listed
    // as after STOP, "No assignment exists." and the reason in a warning.
    void impossibleTableEndsWithTheReason_data() {
        QTest::addColumn<Loads>("loads");
        QTest::addColumn<Boxes>("boxes");
        QTest::addColumn<QString>("language");
        QTest::addColumn<QString>("status");
        QTest::addColumn<QString>("caption");
        QTest::addColumn<QString>("reason");
        Loads pigeons;
        for (int i = 1; i <= 15; ++i) pigeons.append({QString("P%1").arg(i), "51"});
        Boxes holes;
        for (int c = 1; c <= 10; ++c) holes.append({QString("H%1").arg(c), "100", "3"});
        QTest::newRow("pigeonhole") << pigeons << holes << QString() << "No assignment exists."
                                    << "WARNING"
                                    << "Within their volume limits the containers can take only 10 of the 15 "
                                       "loads.";
        QTest::newRow("load larger than every container")
            << Loads{{"Small", "1"}, {"Big", "6.5"}} << Boxes{{"K", "5", "5"}, {"L", "5", "5"}} << QString()
            << "No assignment exists."
            << "WARNING"
            << "The load Big (volume 6.5) is larger than the volume limit of every container that can still "
               "take a load.";
        // Volume and count both fit in total; only the solver shows that
        // no pair of the four loads fills the two containers.
        QTest::newRow("shown by the solver")
            << Loads{{"A", "7.1"}, {"B", "7.1"}, {"C", "4.1"}, {"D", "2.1"}}
            << Boxes{{"K", "10.2", "2"}, {"L", "10.2", "2"}} << QString() << "No assignment exists."
            << "WARNING"
            << "No assignment of all loads to the containers exists within both limits.";
        QTest::newRow("in German") << Loads{{"Small", "1"}, {"Big", "6.5"}}
                                   << Boxes{{"K", "5", "5"}, {"L", "5", "5"}} << "German.lang.txt"
                                   << "Es gibt keine Zuordnung."
                                   << "WARNUNG"
                                   << "Die Ladung Big (Volumen 6.5) ist größer als die Volumengrenze jedes "
                                      "Containers, der noch eine "
                                      "Ladung aufnehmen kann.";
    }
    void impossibleTableEndsWithTheReason() {
        QFETCH(Loads, loads);
        QFETCH(Boxes, boxes);
        QFETCH(QString, language);
        QFETCH(QString, status);
        QFETCH(QString, caption);
        QFETCH(QString, reason);
        StartedForm form;
        if (!language.isEmpty()) {
            LoadLanguageIn(kShipped, language, 1033);
            form.applyCaptions();
        }
        fill(form, loads, boxes);
        part<QPushButton>(form, "calculateButton")->click();
        QTRY_VERIFY_WITH_TIMEOUT(!form.calculationActive(), 60000);
        QCOMPARE(form.statusText(0), status);
        QCOMPARE(io.messages.size(), 1);
        QCOMPARE(io.messages[0].text, reason);
        QCOMPARE(io.messages[0].caption, caption);
        QCOMPARE(io.messages[0].icon, plat::MsgIcon::Warning);
        // The last attempt is listed: some loads, never all.
        QVERIFY(part<ResultsModel>(form, "resultsModel")->rowCount() < loads.size());
        verifyRowsWithinLimits(form, boxes);
        QCOMPARE(qsizetype(form.calculation()->lastOutcome().listing.placedOrder.size()),
                 part<ResultsModel>(form, "resultsModel")->rowCount());
        QVERIFY(part<QPushButton>(form, "saveResultsButton")->isEnabled());
        QCOMPARE(part<QPushButton>(form, "calculateButton")->text(), Translate("Calculate"));
        QVERIFY(part<QProgressBar>(form, "progressBar")->isHidden());
        QVERIFY(!QApplication::overrideCursor());
        expectNoSolverProcess();
    }

    // Switched off, an impossible table runs on until STOP, as it always did,
    // and no exact search ever starts.
    void switchedOffRunsUntilStop() {
        StartedForm form;
        randomAttemptsOnly(form);
        fill(form, {{"Big", "6"}}, {{"K", "5", "5"}, {"L", "5", "5"}});
        const std::int64_t runs = ExactRace::runsStarted();
        QElapsedTimer running;
        part<QPushButton>(form, "calculateButton")->click();
        QTRY_COMPARE(part<QPushButton>(form, "calculateButton")->text(), QStringLiteral("STOP"));
        running.start();
        // Well past the moment the exact search would have shown the table
        // impossible.
        QTRY_VERIFY_WITH_TIMEOUT(running.hasExpired(1500), 5000);
        QVERIFY(form.calculationActive());
        part<QPushButton>(form, "calculateButton")->click();
        QTRY_VERIFY_WITH_TIMEOUT(!form.calculationActive(), 20000);
        QCOMPARE(form.statusText(0), QStringLiteral("Operation STOPPED!"));
        QVERIFY(io.messages.isEmpty());
        QCOMPARE(ExactRace::runsStarted(), runs);
    }

    // STOP while the solvers work ends the calculation as a STOP does, with
    // no answer of the exact search and no solver process left; closing the
    // window then ends the calculation before the window is gone.
    void stopOrCloseDuringTheExactSearch_data() {
        QTest::addColumn<bool>("close");
        QTest::newRow("STOP") << false;
        QTest::newRow("closing the window") << true;
    }
    void stopOrCloseDuringTheExactSearch() {
        QFETCH(bool, close);
        Loads loads;
        Boxes boxes;
        hardTable(loads, boxes);
        auto* form = new StartedForm;
        fill(*form, loads, boxes);
        form->show();
        for (int round = 0; round < (close ? 1 : 3); ++round) {
            part<QPushButton>(*form, "calculateButton")->click();
            QTRY_VERIFY_WITH_TIMEOUT(ExactRace::solvingRuns() > 0, 60000);
            if (close) {
                form->close();
                // The worker ends; how fast closing is (within the second it
                // allows) is bench_calc close's figure, not a test's: under a
                // loaded machine the second may pass first.
                QTRY_VERIFY_WITH_TIMEOUT(!form->calculation()->hasWorker(), 60000);
            } else {
                part<QPushButton>(*form, "calculateButton")->click();
                QTRY_VERIFY_WITH_TIMEOUT(!form->calculationActive(), 20000);
                QCOMPARE(form->statusText(0), QStringLiteral("Operation STOPPED!"));
                QVERIFY(io.messages.isEmpty());
            }
            QCOMPARE(ExactRace::solvingRuns(), 0);
            expectNoSolverProcess();
        }
        delete form;
    }

    // With Fewest Containers on, the results list holds the containers used
    // and the status says how many and whether that is the fewest possible:
    // proven by the load limits, or left at the bound after 5 s without
    // improvement.
    void fewestContainersInTheWindow_data() {
        QTest::addColumn<Loads>("loads");
        QTest::addColumn<Boxes>("boxes");
        QTest::addColumn<QString>("status");
        QTest::addColumn<int>("used");
        Loads tens;
        for (int n = 1; n <= 9; ++n) tens.append({QStringLiteral("L%1").arg(n), QStringLiteral("10")});
        Boxes pairs;
        for (int n = 1; n <= 6; ++n)
            pairs.append({QStringLiteral("K%1").arg(n), QStringLiteral("1000"), QStringLiteral("2")});
        QTest::newRow("proven") << tens << pairs << "Success: 5 of 6 containers used (fewest possible)" << 5;
        QTest::newRow("bound not reached")
            << gapLoads() << gapBoxes() << "Success: 5 of 9 containers used (at least 4 needed)" << 5;
    }
    void fewestContainersInTheWindow() {
        QFETCH(Loads, loads);
        QFETCH(Boxes, boxes);
        QFETCH(QString, status);
        QFETCH(int, used);
        StartedForm form;
        fewestContainersOn(form);
        fill(form, loads, boxes);
        part<QPushButton>(form, "calculateButton")->click();
        QTRY_VERIFY_WITH_TIMEOUT(!form.calculationActive(), 30000);
        QCOMPARE(form.statusText(0), status);
        QCOMPARE(checkedContainers(form, boxes).size(), used);
        QCOMPARE(part<ResultsModel>(form, "resultsModel")->rowCount(), loads.size());
        QVERIFY(io.messages.isEmpty());
    }

    // STOP while the fewest-containers search runs lists the best plan so
    // far, a success.
    void stopDuringTheFewestSearchListsTheBest() {
        StartedForm form;
        fewestContainersOn(form);
        fill(form, gapLoads(), gapBoxes());
        QPushButton* button = part<QPushButton>(form, "calculateButton");
        button->click();
        QTRY_COMPARE(button->text(), QStringLiteral("STOP"));
        // The worker records the random search's time as it ends, right
        // before the fewest-containers search (5 s on this table) begins.
        QTRY_VERIFY(form.calculation()->searchNanoseconds() > 0);
        button->click();
        QTRY_VERIFY_WITH_TIMEOUT(!form.calculationActive(), 20000);
        const QStringList used = checkedContainers(form, gapBoxes());
        QVERIFY2(used.size() >= 5 && used.size() <= 9, qPrintable(used.join(',')));
        QCOMPARE(form.statusText(0),
                 QStringLiteral("Success: %1 of 9 containers used (at least 4 needed)").arg(used.size()));
        QCOMPARE(part<ResultsModel>(form, "resultsModel")->rowCount(), 9);
    }

    // The two switches of the Help menu sit together above Update
    // Notifications; Exact Search is on for a new user, Fewest Containers
    // off, and a click is stored at once and read by the next window.
    void switchIsStored_data() {
        QTest::addColumn<QString>("item");
        QTest::addColumn<QString>("next");
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("key");
        QTest::addColumn<bool>("initially");
        QTest::newRow("Exact Search") << "exactSearchAction"
                                      << "fewestContainersAction"
                                      << "Exact Search"
                                      << "ExactSearch" << true;
        QTest::newRow("Fewest Containers") << "fewestContainersAction"
                                           << "updateNotificationsAction"
                                           << "Fewest Containers"
                                           << "FewestContainers" << false;
    }
    void switchIsStored() {
        QFETCH(QString, item);
        QFETCH(QString, next);
        QFETCH(QString, text);
        QFETCH(QString, key);
        QFETCH(bool, initially);
        const QByteArray itemName = item.toLatin1(), nextName = next.toLatin1();
        auto form = std::make_unique<StartedForm>();
        const QString iniPath = form->context().dataFolder + QStringLiteral("settings.ini");
        form.reset();
        QFile::remove(iniPath);  // a new user's
        form = std::make_unique<StartedForm>();
        const QList<QAction*> items = part<QMenu>(*form, "helpMenu")->actions();
        const qsizetype at = items.indexOf(part<QAction>(*form, itemName.constData()));
        QVERIFY(at >= 0);
        QCOMPARE(items.value(at + 1), part<QAction>(*form, nextName.constData()));
        QVERIFY(part<QAction>(*form, itemName.constData())->isCheckable());
        QCOMPARE(part<QAction>(*form, itemName.constData())->isChecked(), initially);
        QCOMPARE(part<QAction>(*form, itemName.constData())->text(), text);

        for (const bool on : {!initially, initially, !initially}) {
            part<QAction>(*form, itemName.constData())->trigger();
            QCOMPARE(part<QAction>(*form, itemName.constData())->isChecked(), on);
            QFile ini(iniPath);
            QVERIFY(ini.open(QIODevice::ReadOnly));
            const QString written = QString::fromUtf8(ini.readAll());
            QVERIFY2(written.contains(QStringLiteral("[Settings]")), qPrintable(written));
            QVERIFY2(written.contains(key + (on ? QStringLiteral("=1") : QStringLiteral("=0"))),
                     qPrintable(written));
            form = std::make_unique<StartedForm>();
            QCOMPARE(part<QAction>(*form, itemName.constData())->isChecked(), on);
        }
        form.reset();
        QFile::remove(iniPath);
    }
};

QTEST_MAIN(TestExactWire)
#include "tst_exactwire.moc"

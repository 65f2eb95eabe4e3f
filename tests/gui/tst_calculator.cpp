// The allocation calculator: the search kernel with a seeded generator, and
// whole calculations started from the window's button.
#include <QProgressBar>
#include <QPushButton>
#include <QtTest>

#include "core/engine/calculation.h"
#include "core/startup.h"
#include "core/tables/tables.h"
#include "gui/mainwindow/mainwindow.h"
#include "support/calculation.h"
#include "support/conversionerrors.h"
#include "support/drawbydraw.h"
#include "support/formparts.h"
#include "support/recordinguserio.h"
#include "support/startedform.h"
#include "support/tablerows.h"

namespace {

// Runs one calculation to its end from a click on the real button.
void calculate(MainWindow& form) {
    part<QPushButton>(form, "calculateButton")->click();
    QTRY_VERIFY_WITH_TIMEOUT(!form.calculationActive(), 20000);
}

// A hand-over of the form's calculation: the wake-up its worker queues to
// it on the window's thread.
bool isHandOver(MainWindow& form, QObject* receiver, QEvent* e) {
    return e->type() == QEvent::MetaCall && receiver && receiver == form.calculation();
}

// Runs an action right behind the hand-over after which `reached` first
// holds: the filter delivers that hand-over itself and then acts, either at
// once (before the worker, still waiting for the hand-over, goes on) or by
// queueing the action behind it.
class BehindHandOver : public QObject {
public:
    BehindHandOver(MainWindow& form, std::function<bool()> reached, std::function<void()> action)
        : form_(form), reached_(std::move(reached)), action_(std::move(action)) {
        QCoreApplication::instance()->installEventFilter(this);
    }
    // The hand-over that shows the busy look.
    static std::function<bool()> busyLook(MainWindow& form) {
        return [&form] { return part<QPushButton>(form, "calculateButton")->text() == QStringLiteral("STOP"); };
    }
    // The last hand-over, which shows the result and the idle look.
    static std::function<bool()> lastHandOver(MainWindow& form) {
        return [&form] { return !form.calculationActive(); };
    }
    void rearm() { fired_ = false; }
    bool fired() const { return fired_; }

protected:
    bool eventFilter(QObject* watched, QEvent* e) override {
        if (fired_ || !isHandOver(form_, watched, e)) return false;
        const bool before = reached_();
        watched->event(e);  // the hand-over runs
        if (!before && reached_()) {
            fired_ = true;
            action_();
        }
        return true;
    }

private:
    MainWindow& form_;
    std::function<bool()> reached_;
    std::function<void()> action_;
    bool fired_ = false;
};

// Runs action right before the window handles the hand-over that lists the
// search's outcome (the search has ended by then).
class BeforeTheListing : public QObject {
public:
    BeforeTheListing(MainWindow& form, std::function<void()> action) : form_(form), action_(std::move(action)) {
        QCoreApplication::instance()->installEventFilter(this);
    }
    void rearm() { fired_ = false; }
    bool fired() const { return fired_; }

protected:
    bool eventFilter(QObject* watched, QEvent* e) override {
        if (fired_ || !isHandOver(form_, watched, e)) return false;
        // The worker records the search's time once it has ended, right
        // before it hands the listing over.
        if (form_.calculation()->searchNanoseconds() == 0) return false;
        fired_ = true;
        action_();
        return false;
    }

private:
    MainWindow& form_;
    std::function<void()> action_;
    bool fired_ = false;
};

}  // namespace

class TestCalculator : public QObject {
    Q_OBJECT
    plat::InstalledRecorder io;

private slots:
    void init() {
        io.reset();
        Calculation::fixNextSeed(12345);  // reproducible draws for each test's first calculation
    }

    // Random tables: whatever the draws, no container ends over either limit
    // and no load is placed twice.
    void kernelInvariants() {
        for (std::uint64_t seed = 1; seed <= 40; ++seed) {
            std::mt19937 gen{unsigned(seed)};
            const int L = 1 + int(gen() % 60), C = 1 + int(gen() % 8);
            Loads loads;
            Boxes boxes;
            for (int i = 0; i < L; ++i) loads.append({QString("L%1").arg(i), QString::number(gen() % 10)});
            for (int i = 0; i < C; ++i)
                boxes.append(
                    {QString("C%1").arg(i), QString::number(gen() % 40), QString::number(gen() % 12)});
            FixedTableSource src(loadCells(loads), boxCells(boxes));
            RandomSource random(seed);
            SearchKernel kernel(src, plat::FormatSettings{}, random);
            for (int a = 0; a < 3; ++a) {
                kernel.attempt(L, C);
                std::vector<int> seen(size_t(L) + 1);
                for (int b : kernel.placedOrder()) QCOMPARE(++seen[size_t(b)], 1);
                int placed = 0;
                for (int c = 0; c < C; ++c) {
                    const LoadedContainer& k = kernel.containers()[c];
                    QVERIFY(k.loadCount <= k.loadLimit);
                    QVERIFY(k.loadedVolume <= k.volumeLimit);
                    placed += k.loadCount;
                }
                QCOMPARE(placed, int(kernel.placedOrder().size()));
            }
        }
    }

    // The limits hold with equality: an exact fit in volume or count is
    // placed, one unit over never completes, whatever the draws.
    void kernelLimitsAtTheEdge_data() {
        QTest::addColumn<Loads>("loads");
        QTest::addColumn<Boxes>("boxes");
        QTest::addColumn<bool>("completes");
        QTest::newRow("volume fits exactly")
            << Loads{{"A", "1"}, {"B", "2"}, {"C", "3"}} << Boxes{{"K", "6", "9"}} << true;
        QTest::newRow("volume one unit over")
            << Loads{{"A", "1"}, {"B", "2"}, {"C", "4"}} << Boxes{{"K", "6", "9"}} << false;
        QTest::newRow("count fits exactly")
            << Loads{{"A", "1"}, {"B", "1"}, {"C", "1"}} << Boxes{{"K", "9", "3"}} << true;
        QTest::newRow("count one unit over")
            << Loads{{"A", "1"}, {"B", "1"}, {"C", "1"}, {"D", "1"}} << Boxes{{"K", "9", "3"}} << false;
        QTest::newRow("two containers filled exactly") << Loads{{"A", "2.5"}, {"B", "2.5"}, {"C", "4"}}
                                                       << Boxes{{"K", "5", "2"}, {"L", "4", "1"}} << true;
    }
    void kernelLimitsAtTheEdge() {
        QFETCH(Loads, loads);
        QFETCH(Boxes, boxes);
        QFETCH(bool, completes);
        FixedTableSource src(loadCells(loads), boxCells(boxes));
        const int L = int(loads.size()), C = int(boxes.size());
        for (std::uint64_t seed = 1; seed <= 20; ++seed) {
            RandomSource random(seed);
            SearchKernel kernel(src, plat::FormatSettings{}, random);
            bool complete = false;
            for (int a = 0; a < 50 && !complete; ++a) {
                complete = kernel.attempt(L, C);
                for (const LoadedContainer& k : kernel.containers()) {
                    QVERIFY(k.loadedVolume <= k.volumeLimit);
                    QVERIFY(k.loadCount <= k.loadLimit);
                }
            }
            QCOMPARE(complete, completes);
        }
    }

    void kernelHugeLoadLimitNeedsNoMemory() {
        FixedTableSource src(loadCells({{"A", "1"}, {"B", "1"}}), boxCells({{"K", "5", "2000000000"}}));
        RandomSource random(7);
        SearchKernel kernel(src, plat::FormatSettings{}, random);
        QVERIFY(kernel.attempt(2, 1));
        QCOMPARE(kernel.containers()[0].loads.size(), 2);
    }

    // Three loads of 1 into one container of 3 / 3: success, three rows for
    // K in the order placed, each with the container volume 3.
    // A search this short shows its busy steps in the same hand-over as its
    // result; they still run, in order, and the old list is gone.
    void smallSuccess() {
        StartedForm form;
        part<ResultsModel>(form, "resultsModel")->addRow({"old", "row", "1", "1"});
        fill(form, {{"A", "1"}, {"B", "1"}, {"C", "1"}}, {{"K", "3", "3"}});
        QStringList statuses;
        connect(&form, &MainWindow::statusTextChanged, &form, [&statuses](int panel, const QString& text) {
            if (panel == 0) statuses.append(text);
        });
        calculate(form);
        QCOMPARE(statuses, QStringList({"Calculating all possibilities...", "Success"}));
        QCOMPARE(resultColumn(form, 0), QStringList({"K", "K", "K"}));
        QCOMPARE(resultColumn(form, 3), QStringList({"3", "3", "3"}));
        QStringList placed;
        for (std::int32_t n : form.calculation()->lastOutcome().listing.placedOrder)
            placed.append(form.loadName(n));
        QCOMPARE(resultColumn(form, 1), placed);
        QVERIFY(part<QPushButton>(form, "saveResultsButton")->isEnabled());
        QCOMPARE(part<QPushButton>(form, "calculateButton")->text(), QStringLiteral("Calculate"));
        QVERIFY(part<QProgressBar>(form, "progressBar")->isHidden());
        QVERIFY(io.messages.isEmpty());
    }

    void refusals_data() {
        QTest::addColumn<Loads>("loads");
        QTest::addColumn<Boxes>("boxes");
        QTest::addColumn<QString>("warning");
        QTest::newRow("no loads") << Loads{} << Boxes{{"K", "3", "3"}} << "Please add loads!";
        QTest::newRow("no containers") << Loads{{"A", "1"}} << Boxes{} << "Please add containers!";
        QTest::newRow("volume 10 against 9.99")
            << Loads{{"A", "6"}, {"B", "4"}} << Boxes{{"K", "5", "5"}, {"L", "4.99", "5"}}
            << "Insufficient container volume!";
        QTest::newRow("load limit 2 for 3 loads") << Loads{{"A", "1"}, {"B", "1"}, {"C", "1"}}
                                                  << Boxes{{"K", "3", "2"}} << "Insufficient load limit!";
        QTest::newRow("weight 2000 against 1500")
            << Loads{{"A", "1", "1000"}, {"B", "1", "1000"}}
            << Boxes{{"K", "5", "5", "1000"}, {"L", "5", "5", "500"}} << "Insufficient container weight limit!";
        // A weight that is not a number is named with its row, never taken for 0.
        QTest::newRow("weight not a number")
            << Loads{{"A", "1", "10"}, {"B", "1", "ten"}} << Boxes{{"K", "5", "5"}}
            << "The weight of load B (row 2) is not a number of 0 or more.";
        QTest::newRow("negative volume limit") << Loads{{"A", "1"}} << Boxes{{"K", "5", "5"}, {"L", "-1", "5"}}
                                               << "The volume limit of container L (row 2) is negative.";
    }
    // A refused calculation shows its warning and changes nothing else.
    void refusals() {
        QFETCH(Loads, loads);
        QFETCH(Boxes, boxes);
        QFETCH(QString, warning);
        StartedForm form;
        form.setStatusText(0, "before");
        part<ResultsModel>(form, "resultsModel")->addRow({"old", "row", "1", "1"});
        fill(form, loads, boxes);
        calculate(form);
        QCOMPARE(io.messages.size(), 1);
        QCOMPARE(io.messages[0].text, warning);
        QCOMPARE(io.messages[0].caption, QStringLiteral("WARNING"));
        QCOMPARE(io.messages[0].icon, plat::MsgIcon::Warning);
        QCOMPARE(form.statusText(0), QStringLiteral("before"));
        QCOMPARE(part<ResultsModel>(form, "resultsModel")->rowCount(), 1);
        QVERIFY(!part<QPushButton>(form, "saveResultsButton")->isEnabled());
        QCOMPARE(part<QPushButton>(form, "calculateButton")->text(), QStringLiteral("Calculate"));
    }

    void exactVolumeIsAccepted() {
        StartedForm form;
        fill(form, {{"A", "6"}, {"B", "4"}}, {{"K", "6", "5"}, {"L", "4", "5"}});
        calculate(form);
        QCOMPARE(form.statusText(0), QStringLiteral("Success"));
        QCOMPARE(part<ResultsModel>(form, "resultsModel")->rowCount(), 2);
    }

    // Conversion errors in a counted container row end the calculation with
    // the runtime's message and bring the window back to idle.
    void conversionErrors_data() { addConversionErrorRows(); }
    void conversionErrors() {
        QFETCH(QString, limit);
        QFETCH(QString, count);
        QFETCH(QString, message);
        StartedForm form;
        part<ResultsModel>(form, "resultsModel")->addRow({"old", "row", "1", "1"});
        fill(form, {{"A", "1"}, {"B", "1"}}, {{"K", "10", "5"}, {"L", limit, count}});
        calculate(form);
        QCOMPARE(io.messages.size(), 1);
        QCOMPARE(io.messages[0].text, message);
        QCOMPARE(io.messages[0].caption, QStringLiteral("WARNING"));
        QCOMPARE(part<QPushButton>(form, "calculateButton")->text(), QStringLiteral("Calculate"));
        QVERIFY(part<QProgressBar>(form, "progressBar")->isHidden());
        QCOMPARE(part<ResultsModel>(form, "resultsModel")->rowCount(), 0);
        QVERIFY(!QApplication::overrideCursor());
    }

    // Loads without a volume are placed and listed like any other.
    void loadWithoutVolumeIsListed() {
        StartedForm form;
        fill(form, {{"A", "1"}, {"Empty", ""}}, {{"K", "2", "5"}});
        calculate(form);
        QCOMPARE(form.statusText(0), QStringLiteral("Success"));
        QStringList names = resultColumn(form, 1);
        names.sort();
        QCOMPARE(names, QStringList({"A", "Empty"}));
        QVERIFY(resultColumn(form, 2).contains("0"));
    }

    void containerWithLoadLimitZeroGetsNothing() {
        StartedForm form;
        fill(form, {{"A", "1"}, {"B", "1"}, {"C", "1"}}, {{"Zero", "100", "0"}, {"K", "3", "3"}});
        calculate(form);
        QCOMPARE(form.statusText(0), QStringLiteral("Success"));
        QCOMPARE(resultColumn(form, 0), QStringList({"K", "K", "K"}));
    }

    // Impossible loads run until STOP: the last attempt is listed (here
    // empty) with "Operation STOPPED!".
    void stopEndsAnImpossibleSearch() {
        StartedForm form;
        randomAttemptsOnly(form);
        fill(form, {{"Big", "6"}}, {{"K", "5", "5"}, {"L", "5", "5"}});
        part<QPushButton>(form, "calculateButton")->click();
        QTRY_COMPARE(part<QPushButton>(form, "calculateButton")->text(), QStringLiteral("STOP"));
        QVERIFY(!part<QProgressBar>(form, "progressBar")->isHidden());
        QCOMPARE(form.statusText(0), QStringLiteral("Calculating all possibilities..."));
        QTRY_VERIFY(form.calculation()->attemptsMade() > 2);
        part<QPushButton>(form, "calculateButton")->click();
        QTRY_VERIFY_WITH_TIMEOUT(!form.calculationActive(), 20000);
        QCOMPARE(form.statusText(0), QStringLiteral("Operation STOPPED!"));
        QCOMPARE(part<ResultsModel>(form, "resultsModel")->rowCount(), 0);
        QVERIFY(part<QPushButton>(form, "saveResultsButton")->isEnabled());
    }

    // A stop while loads are partly placed lists the last attempt's placements.
    // The stop waits for the first attempt: one before it lists nothing.
    void stopListsThePartialAttempt() {
        StartedForm form;
        randomAttemptsOnly(form);
        fill(form, {{"Small", "1"}, {"Big", "6"}}, {{"K", "5", "5"}, {"L", "5", "5"}});
        part<QPushButton>(form, "calculateButton")->click();
        QTRY_COMPARE(part<QPushButton>(form, "calculateButton")->text(), QStringLiteral("STOP"));
        // A stop before the first attempt lists nothing (tested below); on a
        // busy machine the searchers may not have begun yet.
        QTRY_VERIFY(form.calculation()->attemptsMade() > 0);
        part<QPushButton>(form, "calculateButton")->click();
        QTRY_VERIFY_WITH_TIMEOUT(!form.calculationActive(), 20000);
        QCOMPARE(form.statusText(0), QStringLiteral("Operation STOPPED!"));
        QCOMPARE(resultColumn(form, 1), QStringList{"Small"});
    }

    // A STOP handled inside the busy hand-over's wake, or queued behind it,
    // ends the search with the last attempt listed: nothing, or "Small" alone
    // (a STOP before the first attempt lists nothing; the planner's tests
    // cover that). Many rounds, so the orders of the threads vary.
    void stopRightBehindTheBusyHandOver_data() {
        QTest::addColumn<bool>("queued");
        QTest::newRow("in the hand-over's wake") << false;
        QTest::newRow("queued behind the hand-over") << true;
    }
    void stopRightBehindTheBusyHandOver() {
        QFETCH(bool, queued);
        StartedForm form;
        randomAttemptsOnly(form);
        fill(form, {{"Small", "1"}, {"Big", "6"}}, {{"K", "5", "5"}, {"L", "5", "5"}});
        QPushButton* button = part<QPushButton>(form, "calculateButton");
        BehindHandOver stop(form, BehindHandOver::busyLook(form), [button, queued] {
            if (queued)
                QMetaObject::invokeMethod(button, &QPushButton::click, Qt::QueuedConnection);
            else
                button->click();
        });
        for (int round = 0; round < 40; ++round) {
            stop.rearm();
            button->click();
            QTRY_VERIFY_WITH_TIMEOUT(!form.calculationActive(), 20000);
            QVERIFY(stop.fired());
            QCOMPARE(form.statusText(0), QStringLiteral("Operation STOPPED!"));
            QCOMPARE(button->text(), QStringLiteral("Calculate"));
            const QStringList listed = resultColumn(form, 1);
            QVERIFY2(listed.isEmpty() || listed == QStringList{"Small"}, qPrintable(listed.join(',')));
        }
        QVERIFY(io.messages.isEmpty());
    }

    // A STOP handled after the searchers have completed an attempt (here:
    // right before the hand-over that lists it) lists that complete plan,
    // and the status follows what is listed: "Success". The table fits
    // nothing until an edit made as the busy look appears, so that the
    // button reads STOP when the search completes.
    void stopAfterACompletedAttemptListsSuccess() {
        StartedForm form;
        randomAttemptsOnly(form);
        QPushButton* button = part<QPushButton>(form, "calculateButton");
        BehindHandOver edit(form, BehindHandOver::busyLook(form), [&form] {
            auto* s2 = part<GridModel>(form, "containersModel");
            s2->setData(s2->index(0, tables::kVolumeLimit), QStringLiteral("7"), Qt::EditRole);
        });
        BeforeTheListing stop(form, [button] { button->click(); });
        for (int round = 0; round < 5; ++round) {
            fill(form, {{"Big", "6"}}, {{"K", "5", "5"}, {"L", "5", "5"}});
            edit.rearm();
            stop.rearm();
            button->click();
            QTRY_VERIFY_WITH_TIMEOUT(!form.calculationActive(), 20000);
            QVERIFY(edit.fired() && stop.fired());
            QCOMPARE(resultColumn(form, 0), QStringList{"K"});
            QCOMPARE(form.statusText(0), QStringLiteral("Success"));
            QCOMPARE(button->text(), QStringLiteral("Calculate"));
        }
        QVERIFY(io.messages.isEmpty());
    }

    // A click on Calculate queued right behind the idle hand-over, while the
    // worker is still ending, starts the next calculation.
    void calculateRightBehindTheIdleHandOver() {
        StartedForm form;
        fill(form, {{"A", "1"}, {"B", "1"}}, {{"K", "3", "3"}});
        QSignalSpy finished(&form, &MainWindow::calculationFinished);
        QPushButton* button = part<QPushButton>(form, "calculateButton");
        BehindHandOver again(form, BehindHandOver::lastHandOver(form), [button] {
            QMetaObject::invokeMethod(button, &QPushButton::click, Qt::QueuedConnection);
        });
        for (int round = 1; round <= 20; ++round) {
            again.rearm();
            button->click();
            QTRY_COMPARE_WITH_TIMEOUT(finished.count(), 2 * round, 20000);
            QVERIFY(again.fired());
            QTRY_VERIFY(!form.calculationActive());
            QCOMPARE(form.statusText(0), QStringLiteral("Success"));
            QCOMPARE(part<ResultsModel>(form, "resultsModel")->rowCount(), 2);
        }
    }

    // The tables stay editable; the search sees edits at the start of an
    // attempt and at each fit test.
    void editsDuringACalculationAreSeen() {
        StartedForm form;
        randomAttemptsOnly(form);
        fill(form, {{"Big", "6"}}, {{"K", "5", "5"}, {"L", "5", "5"}});
        part<QPushButton>(form, "calculateButton")->click();
        QTRY_COMPARE(part<QPushButton>(form, "calculateButton")->text(), QStringLiteral("STOP"));
        part<GridModel>(form, "containersModel")
            ->setData(part<GridModel>(form, "containersModel")->index(0, tables::kVolumeLimit), "7", Qt::EditRole);
        QTRY_VERIFY_WITH_TIMEOUT(!form.calculationActive(), 20000);
        QCOMPARE(form.statusText(0), QStringLiteral("Success"));
        QCOMPARE(resultColumn(form, 0), QStringList{"K"});
        QCOMPARE(resultColumn(form, 3), QStringList{"6"});

        part<GridModel>(form, "containersModel")->setCell(tables::kVolumeLimit, 1, "5");
        part<GridModel>(form, "loadsModel")->setCell(tables::kVolume, 1, "9");
        part<QPushButton>(form, "calculateButton")->click();
        QTRY_COMPARE(part<QPushButton>(form, "calculateButton")->text(), QStringLiteral("STOP"));
        part<GridModel>(form, "loadsModel")->setCell(tables::kLoadName, 1, "Renamed");
        part<GridModel>(form, "loadsModel")->setCell(tables::kVolume, 1, "4");
        QTRY_VERIFY_WITH_TIMEOUT(!form.calculationActive(), 20000);
        QCOMPARE(resultColumn(form, 1), QStringList{"Renamed"});
        QCOMPARE(resultColumn(form, 2), QStringList{"4"});
    }

    // A fast double click starts one calculation; the second click is not a stop.
    void doubleClickStartsOneCalculation() {
        StartedForm form;
        fill(form, {{"A", "1"}}, {{"K", "3", "3"}});
        const int before = form.calculation()->startedCount();
        form.calculateClicked();
        QCOMPARE(form.calculation()->startedCount(), before + 1);
        form.calculateClicked();
        QCOMPARE(form.calculation()->startedCount(), before + 1);
        QVERIFY(!form.calculation()->stopRequested());
        QTRY_VERIFY_WITH_TIMEOUT(!form.calculationActive(), 20000);
        QCOMPARE(form.statusText(0), QStringLiteral("Success"));
    }

    void closingDuringACalculationEndsPromptly() {
        auto* form = new StartedForm;
        randomAttemptsOnly(*form);
        fill(*form, {{"Big", "6"}}, {{"K", "5", "5"}, {"L", "5", "5"}});
        form->show();
        part<QPushButton>(*form, "calculateButton")->click();
        QTRY_COMPARE(part<QPushButton>(*form, "calculateButton")->text(), QStringLiteral("STOP"));
        form->close();
        // The worker has ended before the window is gone: nothing runs on.
        QVERIFY(!form->calculation()->hasWorker());
        delete form;
    }

    void sampleCalculatesToSuccess() {
        StartedForm form;
        form.fillSample();
        calculate(form);
        QCOMPARE(form.statusText(0), QStringLiteral("Success"));
        QCOMPARE(part<ResultsModel>(form, "resultsModel")->rowCount(), 18);
    }
};

QTEST_MAIN(TestCalculator)
#include "tst_calculator.moc"

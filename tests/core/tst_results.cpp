// The results list: comparison rules, header clicks, rows added while sorted.
#include <QtTest>

#include "core/tables/results.h"

namespace {
// Collects column c from each row in the model's current order, so a test can check the row order
// after a sort.
QStringList col(const ResultsModel& m, int c) {
    QStringList out;
    for (const ResultRow& r : m.rows()) out.append(r[size_t(c)]);
    return out;
}
}  // namespace

class TestResults : public QObject {
    Q_OBJECT
private slots:

    // Each row gives a column, two cell texts and the expected sign of an ascending comparison:
    // columns 0 and 1 compare as text, while columns 2 and 3 compare as numbers.
    void compare_data() {
        QTest::addColumn<int>("column");
        QTest::addColumn<QString>("a");
        QTest::addColumn<QString>("b");
        QTest::addColumn<int>("sign");
        QTest::newRow("a-z folded") << 1 << "box"
                                    << "BOX" << 0;
        // U+00E9 and U+00C9 lie outside a-z, so they compare by code point, and 0xE9 > 0xC9 gives
        // 1.
        QTest::newRow("no folding beyond a-z") << 1 << "\u00e9"
                                               << "\u00c9" << 1;
        QTest::newRow("a folds to A, which precedes B") << 0 << "B"
                                                        << "a" << 1;
        QTest::newRow("prefix goes first") << 0 << "Box"
                                           << "Box1" << -1;
        QTest::newRow("numeric 9 before 10") << 2 << "9"
                                             << "10" << -1;
        QTest::newRow("numeric 1E-6 before 0.5") << 2 << "1E-6"
                                                 << "0.5" << -1;
        // Both texts parse to the same double, so they compare as equal.
        QTest::newRow("same double written twice") << 3 << "1"
                                                   << "1.0000000000000001" << 0;
        // Distinct doubles 5.6E-17 apart: inside the tolerance of 1E-16.
        QTest::newRow("just inside the tolerance") << 3 << "0.3"
                                                   << "0.30000000000000004" << 0;
        // Neighbouring doubles 1.1E-16 apart: just outside it.
        QTest::newRow("just outside the tolerance") << 2 << "0.5"
                                                    << "0.5000000000000001" << -1;
        QTest::newRow("absolute tolerance at zero, inside") << 3 << "0"
                                                            << "1E-16" << 0;
        QTest::newRow("absolute tolerance at zero, outside") << 3 << "0"
                                                             << "1.5E-16" << -1;
        QTest::newRow("text sort would differ") << 3 << "2"
                                                << "10" << -1;
    }
    // Builds two rows that differ only in the column under test, then checks both directions of
    // the comparison.
    void compare() {
        QFETCH(int, column);
        QFETCH(QString, a);
        QFETCH(QString, b);
        QFETCH(int, sign);
        ResultRow ra, rb;
        ra[size_t(column)] = a;
        rb[size_t(column)] = b;
        const int r = compareResultRows(ra, rb, {column, false}, plat::FormatSettings{});
        // Turns any result into -1, 0 or 1: for example, r = -7 gives 0 - 1 = -1.
        QCOMPARE((r > 0) - (r < 0), sign);
        // The descending flag must negate the exact result, not just its sign.
        QCOMPARE(compareResultRows(ra, rb, {column, true}, plat::FormatSettings{}), -r);
    }

    void headerClicks() {
        ResultsModel m;
        // The rows are added out of order, and no sort is applied on insert here.
        m.addRows({{"K2", "b", "10", "3"}, {"K1", "C", "9", "1"}, {"K3", "a", "0.5", "2"}});
        QCOMPARE(col(m, 0), QStringList({"K2", "K1", "K3"}));  // order added
        QVERIFY(!m.textSortMode());

        // Sort state already says column 0 ascending: the first click reverses it.
        m.sortByColumn(0);
        QCOMPARE(col(m, 0), QStringList({"K3", "K2", "K1"}));
        m.sortByColumn(0);
        QCOMPARE(col(m, 0), QStringList({"K1", "K2", "K3"}));

        // A numeric sort gives 0.5 < 9 < 10, whereas a text sort would put "10" before "9".
        m.sortByColumn(2);  // another column: ascending
        QCOMPARE(col(m, 2), QStringList({"0.5", "9", "10"}));
        m.sortByColumn(2);
        QCOMPARE(col(m, 2), QStringList({"10", "9", "0.5"}));
        // Text sort with a-z folding puts "C" after "b", because folded it compares as "c".
        m.sortByColumn(1);
        QCOMPARE(col(m, 1), QStringList({"a", "b", "C"}));
        QVERIFY(m.textSortMode());
    }

    // Once sorted, every later calculation's rows come out by container name.
    void rowsAddedLaterAreSortedIn() {
        ResultsModel m;
        // Sorts once, then clears the rows and resets the sort state; the rows added afterwards
        // still come out ordered by column 0.
        m.sortByColumn(2);
        m.clear();
        m.resetSortState();
        m.addRows(
            {{"K2", "x", "1", "1"}, {"K1", "y", "2", "2"}, {"K3", "z", "3", "3"}, {"K1", "w", "4", "2"}});
        QCOMPARE(col(m, 0), QStringList({"K1", "K1", "K2", "K3"}));
        // The two K1 rows keep their insertion order (y before w), and each row's cells move
        // together.
        QCOMPARE(col(m, 1), QStringList({"y", "w", "x", "z"}));  // each row whole, not torn apart
    }

    // A selected row stays selected when a header click moves it.
    void selectionFollowsItsRow() {
        ResultsModel m;
        m.addRows({{"K2", "b", "10", "3"}, {"K1", "C", "9", "1"}, {"K3", "a", "0.5", "2"}});
        // This persistent index follows the cell holding "a" through the row moves made by the
        // sort.
        const QPersistentModelIndex k3(m.index(2, 1));
        m.sortByColumn(2);  // K3's 0.5 goes first
        QCOMPARE(k3.row(), 0);
        QCOMPARE(k3.column(), 1);
        QCOMPARE(k3.data().toString(), QStringLiteral("a"));
    }
};

// Runs the tests with a QCoreApplication, so no GUI is needed.
QTEST_GUILESS_MAIN(TestResults)
#include "tst_results.moc"

// The two tables: entry rule, volumes as the user types, totals, Clear.
#include <QLineEdit>
#include <QTableView>
#include <QtTest>

#include "core/startup.h"
#include "core/tables/tables.h"
#include "gui/mainwindow/mainwindow.h"
#include "support/formparts.h"
#include "support/recordinguserio.h"
#include "support/startedform.h"

namespace {
// Fills a grid from rows of cell texts starting at row 1.
GridCells cellsOf(int columns, const QList<QStringList>& rows) {
    GridCells g(columns);
    // Row 0 is left untouched and data starts at row 1, matching the loops over 1..kDataRows
    // below; ref takes the column first, so cellsOf(3, {{"K", "1", "4"}}) sets (0,1)="K",
    // (1,1)="1" and (2,1)="4".
    int r = 1;
    for (const QStringList& row : rows) {
        // A row shorter than the column count leaves its remaining cells as the GridCells
        // constructor made them.
        for (int c = 0; c < row.size(); ++c) g.ref(c, r) = row[c];
        ++r;
    }
    return g;
}
}  // namespace

class TestTables : public QObject {
    Q_OBJECT
    plat::InstalledRecorder io;

private slots:
    void entryRule() {
        // Rows 1, 2 and 4 named, row 3 empty: only rows 1 and 2 count.
        const GridCells g = cellsOf(
            5,
            {{"A", "", "", "", "1"}, {" ", "", "", "", "2"}, {"", "", "", "", "4"}, {"D", "", "", "", "8"}});
        // Row 2's single space counts as a name, and the count stops at row 3's empty name, so row
        // 4's "D" is never reached; the volume total is likewise 1 + 2 = 3, leaving out row 4's 8.
        QCOMPARE(tables::entryCount(g), 2);
        QCOMPARE(tables::totalLoadVolume(g, plat::FormatSettings{}), 3.0);
        // A grid with no names at all gives zero entries.
        QCOMPARE(tables::entryCount(GridCells(3)), 0);
        GridCells full(3);
        for (int r = 1; r <= GridCells::kDataRows; ++r) full.ref(0, r) = "x";
        // With a name in every data row from 1 to kDataRows, the count is 999.
        QCOMPARE(tables::entryCount(full), 999);
    }

    // Only a whole number in column 2 is read as a limit, and "$10" is read as hexadecimal 16; a
    // decimal, a word or an empty cell all count as 0.
    void limits_data() {
        QTest::addColumn<QString>("text");
        QTest::addColumn<int>("limit");
        QTest::newRow("plain") << "4" << 4;
        QTest::newRow("decimal counts 0") << "4.5" << 0;
        QTest::newRow("word counts 0") << "four" << 0;
        QTest::newRow("hex") << "$10" << 16;
        QTest::newRow("empty") << "" << 0;
    }
    void limits() {
        QFETCH(QString, text);
        QFETCH(int, limit);
        const GridCells g = cellsOf(3, {{"K", "1", text}, {"L", "1", "1"}});
        // Row 1's limit alone; the total below adds row "L"'s limit of 1, so it must equal limit +
        // 1, compared as qint64.
        QCOMPARE(tables::containerLoadLimit(g, 1), limit);
        QCOMPARE(tables::totalLoadLimit(g), qint64(limit) + 1);
    }

    // Each limit fits in an int, but 2000000000 + 2000000000 = 4000000000 exceeds 2147483647, so
    // the sum must be kept in 64 bits.
    void largeLimitsDoNotWrapAround() {
        const GridCells g = cellsOf(3, {{"K", "1", "2000000000"}, {"L", "1", "2000000000"}});
        QCOMPARE(tables::totalLoadLimit(g), qint64(4000000000));
    }

    void volumeText_data() {
        QTest::addColumn<QString>("w");
        QTest::addColumn<QString>("l");
        QTest::addColumn<QString>("h");
        QTest::addColumn<QChar>("sep");
        QTest::addColumn<QString>("volume");
        // The volume is the product of the three dimensions divided by a million: 290 * 150 * 150
        // = 6525000 gives "6.525", and 155 * 150 * 85 = 1976250 gives "1,97625" under a comma.
        QTest::newRow("sample row 1") << "290"
                                      << "150"
                                      << "150" << QChar('.') << "6.525";
        QTest::newRow("comma locale") << "155"
                                      << "150"
                                      << "85" << QChar(',') << "1,97625";
        QTest::newRow("no dimensions") << ""
                                       << ""
                                       << "" << QChar('.') << "";
        // Under a comma separator "1.5" is not a number, so the volume is left empty rather than
        // guessed.
        QTest::newRow("wrong separator for the region") << "1.5"
                                                        << "100"
                                                        << "100" << QChar(',') << "";
        QTest::newRow("letters") << "abc"
                                 << "1"
                                 << "1" << QChar('.') << "";
        // 1E300 cubed lies beyond the range of a double, and the result is an empty cell.
        QTest::newRow("overflow empties") << "1E300"
                                          << "1E300"
                                          << "1E300" << QChar('.') << "";
        // 1 * 1 * 1 / 1000000 = 0.000001 is written as "1E-6".
        QTest::newRow("tiny goes scientific") << "1"
                                              << "1"
                                              << "1" << QChar('.') << "1E-6";
    }
    void volumeText() {
        QFETCH(QString, w);
        QFETCH(QString, l);
        QFETCH(QString, h);
        QFETCH(QChar, sep);
        QFETCH(QString, volume);
        plat::FormatSettings fs;
        fs.decimalSeparator = sep;
        // The list separator is set to differ from the decimal one, a semicolon beside a decimal
        // comma.
        fs.listSeparator = sep == QChar(',') ? QChar(';') : QChar(',');
        QCOMPARE(tables::volumeText(w, l, h, fs), volume);
    }

    // Typing 2, 0, 0 into an empty Width cell of a row with Length and Height
    // 100: the volume and the total follow every key.
    void volumeFollowsEveryKeystroke() {
        StartedForm form;
        form.show();
        GridModel& s1 = *part<GridModel>(form, "loadsModel");
        s1.setCell(0, 1, "Box");
        s1.setCell(2, 1, "100");
        s1.setCell(3, 1, "100");
        // index takes the row first and counts view rows from 0, so index(0, 1) is cell(1, 1), the
        // Width of data row 1.
        const QModelIndex width = s1.index(0, 1);
        part<QTableView>(form, "loadsTable")->setCurrentIndex(width);
        part<QTableView>(form, "loadsTable")->edit(width);
        auto* editor = part<QTableView>(form, "loadsTable")->viewport()->findChild<QLineEdit*>();
        QVERIFY(editor);
        const struct {
            char key;
            const char* volume;
        } steps[] = {{'2', "0.02"}, {'0', "0.2"}, {'0', "2"}};
        // With Length and Height at 100, the widths 2, 20 and 200 give 20000, 200000 and 2000000,
        // that is 0.02, 0.2 and 2, each checked while the editor is still open.
        for (const auto& step : steps) {
            QTest::keyClick(editor, step.key);
            QCOMPARE(s1.cell(4, 1), QString::fromLatin1(step.volume));
            QCOMPARE(form.statusText(1), QStringLiteral("Total Load Volume: ") + step.volume);
        }
        // The Width cell already holds the typed text before editing ends.
        QCOMPARE(s1.cell(1, 1), QStringLiteral("200"));
        QCOMPARE(editor->text(), QStringLiteral("200"));
    }

    // The weight totals join the volume totals once a table has a weight;
    // one container without a limit makes the total limit "no limit".
    void weightTotals() {
        StartedForm form;
        GridModel& s1 = *part<GridModel>(form, "loadsModel");
        GridModel& s2 = *part<GridModel>(form, "containersModel");
        s1.setCell(tables::kLoadName, 1, "A");
        s1.setCell(tables::kVolume, 1, "2");
        s2.setCell(tables::kContainerName, 1, "K");
        s2.setCell(tables::kVolumeLimit, 1, "5");
        // After plain setCell writes, the totals are refreshed by calling the show methods.
        form.showTotalLoadVolume();
        form.showTotalContainerVolume();
        QCOMPARE(form.statusText(1), QStringLiteral("Total Load Volume: 2"));
        QCOMPARE(form.statusText(2), QStringLiteral("Total Container Volume: 5"));
        s1.setCell(tables::kLoadName, 2, "B");
        s1.setCell(tables::kWeight, 1, "750");
        // The weights add up to 750 + 0.5 = 750.5, joined to the volume by a middle dot.
        s1.setCell(tables::kWeight, 2, "0.5");
        s2.setCell(tables::kWeightLimit, 1, "28000");
        form.showTotalLoadVolume();
        form.showTotalContainerVolume();
        QCOMPARE(form.statusText(1), QStringLiteral("Total Load Volume: 2 \u00B7 750.5 kg"));
        QCOMPARE(form.statusText(2),
                 QStringLiteral("Total Container Volume: 5 \u00B7 28000 kg"));
        s2.setCell(tables::kContainerName, 2, "L");
        // Container "L" has neither volume nor weight limit, so the volume stays 5 while the
        // weight part turns to "no weight limit".
        form.showTotalContainerVolume();
        QCOMPARE(form.statusText(2),
                 QStringLiteral("Total Container Volume: 5 \u00B7 no weight limit"));
    }

    void textTypedIntoVolumeIsReplaced() {
        StartedForm form;
        form.show();
        GridModel& s1 = *part<GridModel>(form, "loadsModel");
        s1.setCell(0, 1, "Box");
        for (int c = 1; c <= 3; ++c) s1.setCell(c, 1, "100");
        // Column 4 of view row 0 is the Volume of data row 1, where 100 * 100 * 100 / 1000000 = 1.
        const QModelIndex volume = s1.index(0, 4);
        part<QTableView>(form, "loadsTable")->setCurrentIndex(volume);
        part<QTableView>(form, "loadsTable")->edit(volume);
        auto* editor = part<QTableView>(form, "loadsTable")->viewport()->findChild<QLineEdit*>();
        QVERIFY(editor);
        editor->selectAll();
        QTest::keyClick(editor, 'x');
        // The typed 'x' does not stay: the cell and the open editor both show the computed volume
        // again.
        QCOMPARE(s1.cell(4, 1), QStringLiteral("1"));
        QCOMPARE(editor->text(), QStringLiteral("1"));
    }

    void containerEditsRefreshTheirTotal() {
        StartedForm form;
        part<GridModel>(form, "containersModel")->setCell(0, 1, "K");
        // A write through setData with EditRole, as an edit in the table makes, refreshes the
        // status total without any call to showTotalContainerVolume.
        part<GridModel>(form, "containersModel")
            ->setData(part<GridModel>(form, "containersModel")->index(0, 1), "10.5", Qt::EditRole);
        QCOMPARE(form.statusText(2), QStringLiteral("Total Container Volume: 10.5"));
    }

    void clearEmptiesEveryRowAndCountsAsAChange() {
        StartedForm form;
        for (int r = 1; r <= GridCells::kDataRows; ++r) {
            part<GridModel>(form, "containersModel")->setCell(0, r, "K");
            part<GridModel>(form, "containersModel")->setCell(1, r, "2");
            part<GridModel>(form, "containersModel")->setCell(2, r, "1");
        }
        form.showTotalContainerVolume();
        // 999 rows each with 2 in column 1 give 1998.
        QCOMPARE(form.statusText(2), QStringLiteral("Total Container Volume: 1998"));
        part<ResultsModel>(form, "resultsModel")->addRow({"K", "A", "1", "1"});
        // The counter is read before Clear so that the check below proves Clear itself raised it.
        const quint64 before = part<GridModel>(form, "containersModel")->changeCount();
        form.clearContainers();
        QVERIFY(part<GridModel>(form, "containersModel")->changeCount() > before);
        for (int r = 1; r <= GridCells::kDataRows; ++r)
            for (int c = 0; c < 3; ++c) QVERIFY(part<GridModel>(form, "containersModel")->cell(c, r).isEmpty());
        // Clear empties the data rows only; the header row keeps its text.
        QCOMPARE(part<GridModel>(form, "containersModel")->header(0), QStringLiteral("Name"));
        QCOMPARE(form.statusText(2), QStringLiteral("Total Container Volume: 0"));
        QCOMPARE(part<ResultsModel>(form, "resultsModel")->rowCount(), 1);  // the results are not touched
    }

    // Each of the three writers, setCell, setData and Clear, must raise the counter on its own.
    void everyWriterRaisesTheChangeCounter() {
        StartedForm form;
        GridModel& s1 = *part<GridModel>(form, "loadsModel");
        quint64 c = s1.changeCount();
        s1.setCell(0, 1, "A");
        QVERIFY(s1.changeCount() > c);
        c = s1.changeCount();
        s1.setData(s1.index(0, 1), "5", Qt::EditRole);
        QVERIFY(s1.changeCount() > c);
        c = s1.changeCount();
        form.clearLoads();
        QVERIFY(s1.changeCount() > c);
    }
};

QTEST_MAIN(TestTables)
#include "tst_tables.moc"

// "Sample Values" under the locale the test runs in (ctest runs it once with
// a decimal point and once with a decimal comma).
#include <QHeaderView>
#include <QScrollBar>
#include <QTableView>
#include <QtTest>

#include "core/platform/locale.h"
#include "core/startup.h"
#include "gui/mainwindow/mainwindow.h"
#include "support/formparts.h"
#include "support/recordinguserio.h"
#include "support/startedform.h"

class TestSample : public QObject {
    Q_OBJECT
    plat::InstalledRecorder io;
    // The separator start-up gives every window: the user's own.
    QString sep() const { return QString(plat::systemFormatSettings().decimalSeparator); }
    QString num(QString s) const { return s.replace('.', sep()); }

private slots:
    void initTestCase() { qInfo() << "decimal separator" << plat::defaultFormatSettings().decimalSeparator; }

    void fillsEmptyTables() {
        StartedForm form;
        form.show();
        form.fillSample();
        QCOMPARE(form.loadCount(), 18);
        QCOMPARE(form.containerCount(), 7);
        QCOMPARE(part<GridModel>(form, "loadsModel")->cell(4, 1), num("6.525"));
        QCOMPARE(part<GridModel>(form, "loadsModel")->cell(4, 17), num("1.97625"));
        QCOMPARE(part<GridModel>(form, "containersModel")->cell(1, 7), num("10.5"));
        QCOMPARE(part<GridModel>(form, "containersModel")->cell(2, 7), QStringLiteral("4"));
        QCOMPARE(part<GridModel>(form, "containersModel")->cell(0, 7), QStringLiteral("Container-07"));
        QCOMPARE(form.statusText(1), "Total Load Volume: " + num("69.91125"));
        QCOMPARE(form.statusText(2), "Total Container Volume: " + num("73.5"));
        QCOMPARE(form.totalLoadLimit(), 28);
        for (QTableView* grid : {part<QTableView>(form, "loadsTable"), part<QTableView>(form, "containersTable")}) {
            QCOMPARE(grid->currentIndex().row(), 0);
            QCOMPARE(grid->currentIndex().column(), 1);
            QCOMPARE(grid->selectionModel()->selectedIndexes().size(), 1);
        }
    }

    // In a window too narrow for the columns, both tables scroll toward
    // column 1 and show row 1 at the top.
    void scrollsToTheFirstWidthCell() {
        StartedForm form;
        form.show();
        form.resize(420, 400);
        QVERIFY(QTest::qWaitForWindowExposed(&form));
        part<QTableView>(form, "loadsTable")->verticalScrollBar()->setValue(50);
        QVERIFY(part<QTableView>(form, "loadsTable")->horizontalScrollBar()->maximum() > 0);
        form.fillSample();
        for (QTableView* grid : {part<QTableView>(form, "loadsTable"), part<QTableView>(form, "containersTable")}) {
            // As far toward column 1 as the grid scrolls (a grid never
            // scrolls past its last column), where the columns from 1 on
            // fill the view; else not at all, so no sliver of the names
            // shows at the left edge (the columns fit their widths now, and
            // a narrow grid's may not fill it).
            const QHeaderView* h = grid->horizontalHeader();
            const bool fills = h->length() - h->sectionPosition(1) >= grid->viewport()->width();
            QCOMPARE(grid->horizontalScrollBar()->value(),
                     fills ? std::min(1, grid->horizontalScrollBar()->maximum()) : 0);
            QCOMPARE(grid->columnViewportPosition(grid->columnAt(0)), 0);
            QCOMPARE(grid->rowAt(1), 0);
        }
        // At the window's own size too, the leftmost column shows whole: no
        // sliver of a name cut at the left edge.
        form.resize(form.sizeHint().expandedTo(QSize(734, 541)));
        form.fillSample();
        for (QTableView* grid : {part<QTableView>(form, "loadsTable"), part<QTableView>(form, "containersTable")})
            QCOMPARE(grid->columnViewportPosition(grid->columnAt(0)), 0);
    }

    void keepsRowsBelowTheExampleAndIsIdempotent() {
        StartedForm form;
        for (int r = 1; r <= 30; ++r) {
            part<GridModel>(form, "loadsModel")->setCell(0, r, QString("Old%1").arg(r));
            part<GridModel>(form, "loadsModel")->setCell(4, r, "1");
        }
        part<ResultsModel>(form, "resultsModel")->addRow({"K", "A", "1", "1"});
        form.fillSample();
        const GridCells once = part<GridModel>(form, "loadsModel")->cells();
        form.fillSample();
        QCOMPARE(part<GridModel>(form, "loadsModel")->cells().cells, once.cells);
        QCOMPARE(form.loadCount(), 30);
        QCOMPARE(part<GridModel>(form, "loadsModel")->cell(0, 19), QStringLiteral("Old19"));
        QCOMPARE(form.totalLoadVolume(), 69.91125 + 12);
        QCOMPARE(part<ResultsModel>(form, "resultsModel")->rowCount(), 1);
    }
};

QTEST_MAIN(TestSample)
#include "tst_sample.moc"

// The main window's layout and general commands.
#include <QLabel>
#include <QMenu>
#include <QProgressBar>
#include <QPushButton>
#include <QSplitter>
#include <QTableView>
#include <QToolButton>
#include <QTreeView>
#include <QtTest>

#include "app/appform.h"
#include "app/startup.h"
#include "support/recordinguserio.h"

// The recorder is installed for the object's whole life. io is declared before scoped, so it is
// built before it is installed and destroyed only after scoped uninstalls it.
class TestMainWindow : public QObject {
    Q_OBJECT
    plat::RecordingUserIO io;
    plat::ScopedUserIO scoped{&io};

private slots:
    // Assigning in place keeps the installed pointer valid while it drops earlier recordings and
    // prepared answers.
    void init() { io = plat::RecordingUserIO(); }

    void tablesKeepEqualWidthsWhenResized() {
        TAppForm form;
        form.show();
        QVERIFY(QTest::qWaitForWindowExposed(&form));
        form.Splitter2->setSizes({100, 500});
        form.resize(1000, 700);
        // Despite the uneven 100/500 sizes set before the resize, the first pane must settle at
        // half the panel's width. QTRY waits for the layout to run.
        QTRY_COMPARE(form.Splitter2->sizes().value(0), form.Panel2->width() / 2);
    }

    void progressBarSitsDirectlyAboveTheStatusBar() {
        TAppForm form;
        form.show();
        form.ProgressBar1->setVisible(true);
        QTRY_VERIFY(form.ProgressBar1->geometry().bottom() < form.StatusBar1->geometry().top());
        // The bars must touch, with no gap between them. The progress bar's bottom plus one is the
        // status bar's top, and the status bar ends on the central widget's last row.
        QCOMPARE(form.ProgressBar1->geometry().bottom() + 1, form.StatusBar1->geometry().top());
        QCOMPARE(form.StatusBar1->geometry().bottom(), form.centralWidget()->height() - 1);
    }

    void onlineHelpOpensTheHelpPage() {
        TAppForm form;
        // Through the recorder, the action must open exactly one URL, the help address, and must
        // be bound to F1.
        form.Help2->trigger();
        QCOMPARE(io.openedUrls.size(), 1);
        QCOMPARE(io.openedUrls[0].toString(), TAppForm::helpAddress("Loadrix"));
        QCOMPARE(form.Help2->shortcut(), QKeySequence(Qt::Key_F1));
    }

    void layoutFigures() {
        TAppForm form;
        form.show();
        QVERIFY(QTest::qWaitForWindowExposed(&form));
        QCOMPARE(form.Button1->size(), QSize(140, 30));
        QCOMPARE(form.Button3->size(), QSize(140, 30));
        QCOMPARE(form.Button2->size(), QSize(24, 24));
        QCOMPARE(form.Image1->size(), QSize(64, 64));
        QCOMPARE(form.StatusPanels[0]->width(), 250);
        QCOMPARE(form.ListView1->columnWidth(3), 200);
        QCOMPARE(form.PopupMenu1->actions().size(), 2);
        QVERIFY(!form.Button10->icon().isNull());
    }

    // Renders the window for a look when LOADRIX_SCREENSHOT_DIR is set.
    void screenshot() {
        const QString dir = qEnvironmentVariable("LOADRIX_SCREENSHOT_DIR");
        if (dir.isEmpty()) QSKIP("LOADRIX_SCREENSHOT_DIR not set");
        TAppForm form;
        form.show();
        QVERIFY(QTest::qWaitForWindowExposed(&form));
        form.grab().save(dir + "/main-empty.png");
        // The second picture is taken after Button3Click and a Button1 click, once
        // calculationActive() is false. The wait for that is at most 20 seconds.
        form.Button3Click();
        form.Button1->click();
        QTRY_VERIFY_WITH_TIMEOUT(!form.calculationActive(), 20000);
        form.grab().save(dir + "/main-sample.png");
    }
};

QTEST_MAIN(TestMainWindow)
#include "tst_mainwindow.moc"

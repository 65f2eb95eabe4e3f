// The main window's layout and general commands.
#include <QHeaderView>
#include <QLabel>
#include <QMenu>
#include <QMenuBar>
#include <QProgressBar>
#include <QPushButton>
#include <QSplitter>
#include <QTableView>
#include <QToolButton>
#include <QTreeView>
#include <QtTest>

#include "core/i18n/catalogue.h"
#include "core/startup.h"
#include "gui/mainwindow/appform.h"
#include "gui/mainwindow/textfit.h"
#include "support/formparts.h"
#include "support/recordinguserio.h"

namespace {
const QString kShipped = QStringLiteral(LOADRIX_SOURCE_DIR "/Languages");

// Room a header section keeps around its text.
int headerPadding(const QHeaderView& h) {
    return 2 * h.style()->pixelMetric(QStyle::PM_HeaderMargin, nullptr, &h);
}
}  // namespace

class TestMainWindow : public QObject {
    Q_OBJECT
    plat::RecordingUserIO io;
    plat::ScopedUserIO scoped{&io};

private slots:
    void init() { io = plat::RecordingUserIO(); }

    void tablesKeepEqualWidthsWhenResized() {
        TAppForm form;
        form.show();
        QVERIFY(QTest::qWaitForWindowExposed(&form));
        part<QSplitter>(form, "Splitter2")->setSizes({100, 500});
        form.resize(1000, 700);
        QTRY_COMPARE(part<QSplitter>(form, "Splitter2")->sizes().value(0),
                     part<QWidget>(form, "Panel2")->width() / 2);
    }

    void progressBarSitsDirectlyAboveTheStatusBar() {
        TAppForm form;
        form.show();
        part<QProgressBar>(form, "ProgressBar1")->setVisible(true);
        QTRY_VERIFY(part<QProgressBar>(form, "ProgressBar1")->geometry().bottom() <
                    part<QWidget>(form, "StatusBar1")->geometry().top());
        QCOMPARE(part<QProgressBar>(form, "ProgressBar1")->geometry().bottom() + 1,
                 part<QWidget>(form, "StatusBar1")->geometry().top());
        QCOMPARE(part<QWidget>(form, "StatusBar1")->geometry().bottom(), form.centralWidget()->height() - 1);
    }

    void onlineHelpOpensTheHelpPage() {
        TAppForm form;
        part<QAction>(form, "Help2")->trigger();
        QCOMPARE(io.openedUrls.size(), 1);
        QCOMPARE(io.openedUrls[0].toString(), TAppForm::helpAddress("Loadrix"));
        QCOMPARE(part<QAction>(form, "Help2")->shortcut(), QKeySequence(Qt::Key_F1));
    }

    void layoutFigures() {
        TAppForm form;
        form.show();
        QVERIFY(QTest::qWaitForWindowExposed(&form));
        // The client area below the menu bar.
        QCOMPARE(form.centralWidget()->size(), QSize(734, 541));
        QCOMPARE(form.centralWidget()->geometry().top(), form.menuBar()->geometry().bottom() + 1);
        // Widths meant for text follow the font: 140 for Tahoma.
        QCOMPARE(part<QPushButton>(form, "Button1")->size(),
                 QSize(textfit::scaledWidth(140, form.font()), 30));
        QCOMPARE(part<QPushButton>(form, "Button3")->size(),
                 QSize(textfit::scaledWidth(140, form.font()), 30));
        QCOMPARE(part<QToolButton>(form, "Button2")->size(), QSize(24, 24));
        QCOMPARE(part<QLabel>(form, "Image1")->size(), QSize(64, 64));
        QCOMPARE(statusPanel(form, 0)->sizeHint().width(), textfit::scaledWidth(250, form.font()));
        QCOMPARE(part<QTreeView>(form, "ListView1")->columnWidth(3), textfit::scaledWidth(200, form.font()));
        QCOMPARE(part<QMenu>(form, "PopupMenu1")->actions().size(), 2);
        QVERIFY(!part<QPushButton>(form, "Button10")->icon().isNull());
    }

    // With the desktop's font and every shipped translation, each text a user
    // must read fits its place: buttons, header sections, status panels and
    // the sample's names, with the totals after a calculation.
    void textsFitInEveryLanguage_data() {
        QTest::addColumn<QString>("file");
        QTest::newRow("English") << "";
        QTest::newRow("German") << "German.lang.txt";
        QTest::newRow("French") << "French.lang.txt";
        QTest::newRow("Spanish") << "Spanish.lang.txt";
        QTest::newRow("Turkish") << "Turkish.lang.txt";
    }
    void textsFitInEveryLanguage() {
        QFETCH(QString, file);
        TAppForm form;
        LoadLanguageIn(kShipped, file, 1033);
        form.applyCaptions();
        form.show();
        QVERIFY(QTest::qWaitForWindowExposed(&form));
        form.Button3Click();

        const auto fitsButton = [](QPushButton* b, const QString& text) {
            const int margin = b->style()->pixelMetric(QStyle::PM_ButtonMargin, nullptr, b);
            const int needed = b->fontMetrics().horizontalAdvance(text) + b->iconSize().width() + 2 * margin;
            return needed <= b->width();
        };
        QVERIFY2(fitsButton(part<QPushButton>(form, "Button1"), Translate("Calculate")),
                 qPrintable(Translate("Calculate")));
        QVERIFY2(fitsButton(part<QPushButton>(form, "Button1"), Translate("STOP")),
                 qPrintable(Translate("STOP")));
        QVERIFY2(fitsButton(part<QPushButton>(form, "Button3"), Translate("Sample Values")),
                 qPrintable(Translate("Sample Values")));
        QVERIFY2(fitsButton(part<QPushButton>(form, "Button10"), Translate("Save Results")),
                 qPrintable(Translate("Save Results")));

        for (QHeaderView* h : {part<QTableView>(form, "S1")->horizontalHeader(),
                               part<QTableView>(form, "S2")->horizontalHeader(),
                               part<QTreeView>(form, "ListView1")->header()}) {
            for (int i = 0; i < h->count(); ++i) {
                const QString text = h->model()->headerData(i, Qt::Horizontal).toString();
                QVERIFY2(h->fontMetrics().horizontalAdvance(text) + headerPadding(*h) <= h->sectionSize(i),
                         qPrintable(text));
            }
        }

        // The sample's names in the load and container tables.
        const int cellPadding =
            2 * (part<QTableView>(form, "S1")->style()->pixelMetric(QStyle::PM_FocusFrameHMargin) + 1);
        for (QTableView* t : {part<QTableView>(form, "S1"), part<QTableView>(form, "S2")}) {
            for (int r = 0; r < 18; ++r) {
                const QString name = t->model()->index(r, 0).data().toString();
                QVERIFY2(t->fontMetrics().horizontalAdvance(name) + cellPadding <= t->columnWidth(0),
                         qPrintable(name));
            }
        }

        // The status panels with every text the calculator shows and the
        // sample's totals; each lies wholly inside the window.
        const auto panelsFit = [&form] {
            for (QLabel* panel : statusPanels(form)) {
                if (panel->fontMetrics().horizontalAdvance(panel->text()) > panel->contentsRect().width())
                    return false;
                if (panel->geometry().right() >= part<QWidget>(form, "StatusBar1")->width()) return false;
            }
            return part<QWidget>(form, "StatusBar1")->geometry().right() < form.centralWidget()->width();
        };
        for (const char* status :
             {"Calculating all possibilities...", "Success", "Operation STOPPED!", "No assignment exists."}) {
            form.setStatusText(0, Translate(status));
            QTRY_VERIFY2(panelsFit(), qPrintable(form.statusText(0) + " | " + form.statusText(1) + " | " +
                                                 form.statusText(2)));
        }
        QVERIFY(form.statusText(1).contains(QStringLiteral("69")));
    }

    // The header row is a fixed row: a click on it selects nothing.
    void headerClickSelectsNothing() {
        TAppForm form;
        form.show();
        QVERIFY(QTest::qWaitForWindowExposed(&form));
        for (QTableView* t : {part<QTableView>(form, "S1"), part<QTableView>(form, "S2")}) {
            QHeaderView* h = t->horizontalHeader();
            for (int i = 0; i < h->count(); ++i) {
                t->selectionModel()->clear();
                const QPoint centre(h->sectionViewportPosition(i) + h->sectionSize(i) / 2, h->height() / 2);
                QTest::mouseClick(h->viewport(), Qt::LeftButton, {}, centre);
                QVERIFY(t->selectionModel()->selectedIndexes().isEmpty());
            }
        }
    }

    // A drag on the results list's header leaves the columns in their order;
    // a click still sorts.
    void resultsColumnsKeepTheirOrder() {
        TAppForm form;
        form.show();
        QVERIFY(QTest::qWaitForWindowExposed(&form));
        QHeaderView* h = part<QTreeView>(form, "ListView1")->header();
        const auto centre = [h](int i) {
            return QPoint(h->sectionViewportPosition(i) + h->sectionSize(i) / 2, h->height() / 2);
        };
        // Press, move with the button held, release: a drag of the second
        // section onto the last.
        const auto send = [h](QEvent::Type type, const QPoint& at, Qt::MouseButton button,
                              Qt::MouseButtons held) {
            QMouseEvent e(type, at, h->viewport()->mapToGlobal(at), button, held, Qt::NoModifier);
            QApplication::sendEvent(h->viewport(), &e);
        };
        send(QEvent::MouseButtonPress, centre(1), Qt::LeftButton, Qt::LeftButton);
        for (int step = 1; step <= 10; ++step)
            send(QEvent::MouseMove, centre(1) + (centre(3) - centre(1)) * step / 10, Qt::NoButton,
                 Qt::LeftButton);
        send(QEvent::MouseButtonRelease, centre(3), Qt::LeftButton, Qt::NoButton);
        for (int i = 0; i < h->count(); ++i) QCOMPARE(h->logicalIndex(i), i);
        QSignalSpy clicks(h, &QHeaderView::sectionClicked);
        QTest::mouseClick(h->viewport(), Qt::LeftButton, {}, centre(1));
        QCOMPARE(clicks.count(), 1);
    }
};

QTEST_MAIN(TestMainWindow)
#include "tst_mainwindow.moc"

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

#include "core/config.h"
#include "core/i18n/catalogue.h"
#include "core/platform/files.h"
#include "core/startup.h"
#include "gui/mainwindow/mainwindow.h"
#include "gui/mainwindow/textfit.h"
#include "support/formparts.h"
#include "support/recordinguserio.h"
#include "support/startedform.h"

namespace {
const QString kShipped = QStringLiteral(LOADRIX_SOURCE_DIR "/Languages");

// Room a header section keeps around its text.
int headerPadding(const QHeaderView& h) {
    return 2 * h.style()->pixelMetric(QStyle::PM_HeaderMargin, nullptr, &h);
}
}  // namespace

class TestMainWindow : public QObject {
    Q_OBJECT
    plat::InstalledRecorder io;

private slots:
    void init() { io.reset(); }

    void tablesKeepEqualWidthsWhenResized() {
        StartedForm form;
        form.show();
        QVERIFY(QTest::qWaitForWindowExposed(&form));
        part<QSplitter>(form, "tablesSplitter")->setSizes({100, 500});
        form.resize(1000, 700);
        QTRY_COMPARE(part<QSplitter>(form, "tablesSplitter")->sizes().value(0),
                     part<QWidget>(form, "tablesArea")->width() / 2);
    }

    void progressBarSitsDirectlyAboveTheStatusBar() {
        StartedForm form;
        form.show();
        part<QProgressBar>(form, "progressBar")->setVisible(true);
        QTRY_VERIFY(part<QProgressBar>(form, "progressBar")->geometry().bottom() <
                    part<QWidget>(form, "statusBar")->geometry().top());
        QCOMPARE(part<QProgressBar>(form, "progressBar")->geometry().bottom() + 1,
                 part<QWidget>(form, "statusBar")->geometry().top());
        QCOMPARE(part<QWidget>(form, "statusBar")->geometry().bottom(), form.centralWidget()->height() - 1);
    }

    void onlineHelpOpensTheHelpPage() {
        StartedForm form;
        part<QAction>(form, "onlineHelpAction")->trigger();
        QCOMPARE(io.openedUrls.size(), 1);
        QCOMPARE(io.openedUrls[0].toString(), QStringLiteral("http://" LOADRIX_WEB_SITE "/help/loadrix/"));
        QCOMPARE(part<QAction>(form, "onlineHelpAction")->shortcut(), QKeySequence(Qt::Key_F1));
    }

    void layoutFigures() {
        StartedForm form;
        form.show();
        QVERIFY(QTest::qWaitForWindowExposed(&form));
        // The client area below the menu bar.
        QCOMPARE(form.centralWidget()->size(), QSize(734, 541));
        QCOMPARE(form.centralWidget()->geometry().top(), form.menuBar()->geometry().bottom() + 1);
        // Widths meant for text follow the font: 140 for Tahoma.
        QCOMPARE(part<QPushButton>(form, "calculateButton")->size(),
                 QSize(textfit::scaledWidth(140, form.font()), 30));
        QCOMPARE(part<QPushButton>(form, "sampleButton")->size(),
                 QSize(textfit::scaledWidth(140, form.font()), 30));
        QCOMPARE(part<QToolButton>(form, "clearLoadsButton")->size(), QSize(24, 24));
        QCOMPARE(part<QLabel>(form, "loadsPicture")->size(), QSize(64, 64));
        QCOMPARE(statusPanel(form, 0)->sizeHint().width(), textfit::scaledWidth(250, form.font()));
        // The results' first four columns keep their widths; the last takes
        // the rest of the list, so that no column is cut at the right edge.
        const auto* list = part<QTreeView>(form, "resultsList");
        const int design[] = {100, 100, 85, 125};
        for (int c = 0; c < 4; ++c)
            QCOMPARE(list->columnWidth(c), std::max(textfit::scaledWidth(design[c], form.font()),
                                                    list->header()->sectionSizeHint(c)));
        QCOMPARE(list->header()->sectionPosition(4) + list->columnWidth(4), list->viewport()->width());
        QCOMPARE(part<QMenu>(form, "loadsMenu")->actions().size(), 2);
        QVERIFY(!part<QPushButton>(form, "saveResultsButton")->icon().isNull());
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
        StartedForm form;
        LoadLanguageIn(kShipped, file, 1033);
        form.applyCaptions();
        form.show();
        QVERIFY(QTest::qWaitForWindowExposed(&form));
        form.fillSample();

        const auto fitsButton = [](QPushButton* b, const QString& text) {
            const int margin = b->style()->pixelMetric(QStyle::PM_ButtonMargin, nullptr, b);
            const int needed = b->fontMetrics().horizontalAdvance(text) + b->iconSize().width() + 2 * margin;
            return needed <= b->width();
        };
        QVERIFY2(fitsButton(part<QPushButton>(form, "calculateButton"), Translate("Calculate")),
                 qPrintable(Translate("Calculate")));
        QVERIFY2(fitsButton(part<QPushButton>(form, "calculateButton"), Translate("STOP")),
                 qPrintable(Translate("STOP")));
        QVERIFY2(fitsButton(part<QPushButton>(form, "sampleButton"), Translate("Sample Values")),
                 qPrintable(Translate("Sample Values")));
        QVERIFY2(fitsButton(part<QPushButton>(form, "saveResultsButton"), Translate("Save Results")),
                 qPrintable(Translate("Save Results")));

        for (QHeaderView* h : {part<QTableView>(form, "loadsTable")->horizontalHeader(),
                               part<QTableView>(form, "containersTable")->horizontalHeader(),
                               part<QTreeView>(form, "resultsList")->header()}) {
            for (int i = 0; i < h->count(); ++i) {
                const QString text = h->model()->headerData(i, Qt::Horizontal).toString();
                QVERIFY2(h->fontMetrics().horizontalAdvance(text) + headerPadding(*h) <= h->sectionSize(i),
                         qPrintable(text));
            }
        }

        // The sample's names in the load and container tables.
        const int cellPadding =
            2 *
            (part<QTableView>(form, "loadsTable")->style()->pixelMetric(QStyle::PM_FocusFrameHMargin) + 1);
        for (QTableView* t :
             {part<QTableView>(form, "loadsTable"), part<QTableView>(form, "containersTable")}) {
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
                if (panel->geometry().right() >= part<QWidget>(form, "statusBar")->width()) return false;
            }
            return part<QWidget>(form, "statusBar")->geometry().right() < form.centralWidget()->width();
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
        StartedForm form;
        form.show();
        QVERIFY(QTest::qWaitForWindowExposed(&form));
        for (QTableView* t :
             {part<QTableView>(form, "loadsTable"), part<QTableView>(form, "containersTable")}) {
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
        StartedForm form;
        form.show();
        QVERIFY(QTest::qWaitForWindowExposed(&form));
        QHeaderView* h = part<QTreeView>(form, "resultsList")->header();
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

    // ---- creation ----

    void scaleDimension_data() {
        QTest::addColumn<int>("x");
        QTest::addColumn<int>("ppi");
        QTest::addColumn<int>("scaled");
        QTest::newRow("96") << 55 << 96 << 55;
        QTest::newRow("144") << 55 << 144 << 83;
        QTest::newRow("120 loads") << 55 << 120 << 69;
        QTest::newRow("120 containers") << 85 << 120 << 106;
    }
    void scaleDimension() {
        QFETCH(int, x);
        QFETCH(int, ppi);
        QFETCH(int, scaled);
        QCOMPARE(MainWindow::scaleDimensionAt(x, ppi), scaled);
    }

    void helpAddress_data() {
        QTest::addColumn<QString>("product");
        QTest::addColumn<QString>("address");
        QTest::newRow("one word") << "Loadrix"
                                  << "http://" LOADRIX_WEB_SITE "/help/loadrix/";
        QTest::newRow("words") << "Load Planner Pro"
                               << "http://" LOADRIX_WEB_SITE "/help/load-planner-pro/";
    }
    void helpAddress() {
        QFETCH(QString, product);
        QFETCH(QString, address);
        QCOMPARE(MainWindow::helpAddress(product), address);
    }

    // The window comes up complete: values, headers, captions, totals, filters.
    void mainWindowCreation() {
        StartedForm form;
        QVERIFY2(io.messages.isEmpty(), qPrintable(io.messages.value(0).text));
        QCOMPARE(form.windowTitle(), QStringLiteral("TORVANE - Loadrix"));
        QCOMPARE(part<GridModel>(form, "loadsModel")->header(4), QStringLiteral("Volume"));
        QCOMPARE(part<GridModel>(form, "containersModel")->header(2), QStringLiteral("Load Limit"));
        // Column widths for the design font, scaled to the font in use.
        QCOMPARE(part<QTableView>(form, "loadsTable")->columnWidth(0),
                 textfit::scaledWidth(form.scaleDimension(55), form.font()));
        QCOMPARE(part<QTableView>(form, "containersTable")->columnWidth(0),
                 textfit::scaledWidth(form.scaleDimension(85), form.font()));
        QCOMPARE(part<QMenu>(form, "fileMenu")->title(), QStringLiteral("File"));
        QCOMPARE(part<QAction>(form, "sendFeedbackAction")->text(), QStringLiteral("Send Feedback..."));
        QCOMPARE(form.statusText(1), QStringLiteral("Total Load Volume: 0"));
        QCOMPARE(form.statusText(2), QStringLiteral("Total Container Volume: 0"));
        QCOMPARE(part<QToolButton>(form, "openLoadsButton")->toolTip(), QStringLiteral("Load"));
        QCOMPARE(form.fileDialogs().openFilter, QStringLiteral("CSV File (*.csv)|*.csv|Any File (*.*)|*.*"));
        QCOMPARE(form.fileDialogs().saveFilter, QStringLiteral("CSV File (*.csv)|*.csv"));
        QVERIFY(!part<QPushButton>(form, "saveResultsButton")->isEnabled());
        QVERIFY(part<QAction>(form, "updateNotificationsAction")->isChecked());
        QVERIFY(!part<QAction>(form, "updateNotificationsAction")->isEnabled());
    }

    // A settings file that cannot be read even after deleting it (a folder
    // of that name): reported once, and start-up still completes.
    void unreadableSettingsDoNotCutStartUpShort() {
        const QString iniPath = plat::executableFolder() + "/settings.ini";
        QFile::remove(iniPath);
        QVERIFY(QDir().mkdir(iniPath));
        {
            StartedForm form;
            QCOMPARE(io.messages.size(), 1);
            QCOMPARE(io.messages[0].caption, QStringLiteral("Loadrix"));
            QCOMPARE(io.messages[0].icon, plat::MsgIcon::Error);
            QVERIFY(form.context().settingsIni);
            QCOMPARE(part<GridModel>(form, "loadsModel")->header(0), QStringLiteral("Name"));
            QCOMPARE(form.statusText(1), QStringLiteral("Total Load Volume: 0"));
        }
        QVERIFY(QDir().rmdir(iniPath));
    }
};

QTEST_MAIN(TestMainWindow)
#include "tst_mainwindow.moc"

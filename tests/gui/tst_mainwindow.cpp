// The main window's layout and general commands.
#include <QHeaderView>
#include <QLabel>
#include <QMenu>
#include <QMenuBar>
#include <QProgressBar>
#include <QProcess>
#include <QPushButton>
#include <QScrollBar>
#include <QSplitter>
#include <QTableView>
#include <QToolButton>
#include <QTreeView>
#include <QtTest>

#include "core/config.h"
#include "core/i18n/catalogue.h"
#include "core/platform/files.h"
#include "core/startup.h"
#include "core/tables/fillbar.h"
#include "core/tables/results.h"
#include "gui/mainwindow/mainwindow.h"
#include "gui/mainwindow/textfit.h"
#include "gui/mainwindow/windowplace.h"
#include "support/formparts.h"
#include "support/recordinguserio.h"
#include "support/startedform.h"

namespace {
const QString kShipped = QStringLiteral(LOADRIX_SOURCE_DIR "/Languages");

// Room a header section keeps around its text.
int headerPadding(const QHeaderView& h) {
    return 2 * h.style()->pixelMetric(QStyle::PM_HeaderMargin, nullptr, &h);
}

// The width of a section's text as shown (on two lines where it wraps).
int headerTextWidth(const QHeaderView& h, int i) {
    const auto* wrapping = qobject_cast<const textfit::WrappingHeader*>(&h);
    const QString text =
        wrapping ? wrapping->shownText(i) : h.model()->headerData(i, Qt::Horizontal).toString();
    int width = 0;
    for (const QString& line : text.split('\n')) width = std::max(width, h.fontMetrics().horizontalAdvance(line));
    return width;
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
                QVERIFY2(headerTextWidth(*h, i) + headerPadding(*h) <= h->sectionSize(i), qPrintable(text));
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
            const auto widths = [&form] {
                QString out;
                for (QLabel* panel : statusPanels(form))
                    out += QStringLiteral(" [%1 in %2]")
                               .arg(panel->fontMetrics().horizontalAdvance(panel->text()))
                               .arg(panel->contentsRect().width());
                return out + QStringLiteral(" window %1").arg(form.width());
            };
            QTRY_VERIFY2(panelsFit(), qPrintable(form.statusText(0) + " | " + form.statusText(1) + " | " +
                                                 form.statusText(2) + widths()));
        }
        QVERIFY(form.statusText(1).contains(QStringLiteral("69")));
    }

    // No status text and no total changes the window's least width: a
    // panel too narrow for its text cuts it with "…" and shows it whole in
    // its tooltip. Every panel, every status the calculator shows (a fewest
    // status of three-digit counts among them) and totals of full tables.
    void statusTextsLeaveTheLeastWidth_data() { textsFitInEveryLanguage_data(); }
    void statusTextsLeaveTheLeastWidth() {
        QFETCH(QString, file);
        StartedForm form;
        LoadLanguageIn(kShipped, file, 1033);
        form.applyCaptions();
        form.show();
        QVERIFY(QTest::qWaitForWindowExposed(&form));
        const int least = form.minimumSizeHint().width();
        const int width = form.width();
        const QList<textfit::StatusPanel*> panels = form.findChildren<textfit::StatusPanel*>();
        QVERIFY(panels.size() >= 3);
        const QString big = QStringLiteral("123456789012345.678");
        QStringList texts;
        for (const char* status : {"Calculating all possibilities...", "Success", "Operation STOPPED!",
                                   "No assignment exists."})
            texts.append(Translate(status));
        texts.append(formatArgs(Translate("Success: %s of %s containers used (fewest possible)"), {"331", "999"}));
        texts.append(
            formatArgs(Translate("Success: %s of %s containers used (at least %s needed)"), {"331", "999", "330"}));
        texts.append(formatArgs(Translate("Total Load Volume: %s"), {big}));
        texts.append(formatArgs(Translate("Total Container Volume: %s"), {big}));
        for (int panel = 0; panel < panels.size(); ++panel) {
            for (const QString& text : texts) {
                form.setStatusText(panel, text);
                QCoreApplication::sendPostedEvents();
                QCoreApplication::processEvents();
                QCOMPARE(form.minimumSizeHint().width(), least);
                QCOMPARE(form.width(), width);
                // Cut or whole, the panel lies inside the window; cut, its
                // tooltip has the whole text.
                auto* shown = qobject_cast<textfit::StatusPanel*>(statusPanel(form, panel));
                QVERIFY(shown->geometry().right() < part<QWidget>(form, "statusBar")->width());
                if (shown->shownText() != text) {
                    QVERIFY2(shown->shownText().endsWith(QChar(0x2026)), qPrintable(shown->shownText()));
                    QCOMPARE(shown->toolTip(), text);
                } else {
                    QVERIFY(shown->toolTip().isEmpty());
                }
            }
        }
        // Full tables: the totals of 999 rows of big numbers.
        for (int r = 1; r <= 999; ++r) {
            part<GridModel>(form, "loadsModel")->setCell(0, r, QStringLiteral("L%1").arg(r));
            part<GridModel>(form, "loadsModel")->setCell(4, r, QStringLiteral("123456789.123456"));
            part<GridModel>(form, "containersModel")->setCell(0, r, QStringLiteral("K%1").arg(r));
            part<GridModel>(form, "containersModel")->setCell(1, r, QStringLiteral("987654321.987654"));
        }
        form.showTotalLoadVolume();
        form.showTotalContainerVolume();
        QCoreApplication::processEvents();
        QCOMPARE(form.minimumSizeHint().width(), least);
        QCOMPARE(form.width(), width);
    }

    // At the default size the load and container tables' columns fit their
    // tables: no horizontal scroll bar, no header cut, the last column to
    // the table's edge; in every language. With the sample's entries each
    // column shows its entries whole (the table scrolls where they and the
    // headers are together wider than it).
    void inputTablesFitAtTheDefaultSize_data() { textsFitInEveryLanguage_data(); }
    void inputTablesFitAtTheDefaultSize() {
        QFETCH(QString, file);
        StartedForm form;
        LoadLanguageIn(kShipped, file, 1033);
        form.applyCaptions();
        form.show();
        QVERIFY(QTest::qWaitForWindowExposed(&form));
        for (const char* name : {"loadsTable", "containersTable"}) {
            auto* table = part<QTableView>(form, name);
            QHeaderView* h = table->horizontalHeader();
            QString sizes;
            for (int i = 0; i < h->count(); ++i)
                sizes += QStringLiteral(" %1/%2").arg(h->sectionSize(i)).arg(h->sectionSizeHint(i));
            QTRY_VERIFY2(h->sectionPosition(h->count() - 1) + h->sectionSize(h->count() - 1) ==
                             table->viewport()->width(),
                         qPrintable(QStringLiteral("%1: view %2, sections%3")
                                        .arg(name)
                                        .arg(table->viewport()->width())
                                        .arg(sizes)));
            QVERIFY2(table->horizontalScrollBar()->maximum() == 0,
                     qPrintable(QStringLiteral("%1: view %2, sections%3").arg(name).arg(table->viewport()->width()).arg(sizes)));
            for (int i = 0; i < h->count(); ++i) {
                const QString text = h->model()->headerData(i, Qt::Horizontal).toString();
                QVERIFY2(headerTextWidth(*h, i) + headerPadding(*h) <= h->sectionSize(i),
                         qPrintable(QStringLiteral("%1: %2").arg(name, text)));
            }
        }
        form.fillSample();
        for (const char* name : {"loadsTable", "containersTable"}) {
            auto* table = part<QTableView>(form, name);
            // What the item view itself asks for its rows on show (public
            // as the item view's).
            const QAbstractItemView* view = table;
            for (int c = 0; c < table->horizontalHeader()->count(); ++c)
                QVERIFY2(view->sizeHintForColumn(c) <= table->columnWidth(c),
                         qPrintable(QStringLiteral("%1 column %2: %3 > %4")
                                        .arg(name)
                                        .arg(c)
                                        .arg(view->sizeHintForColumn(c))
                                        .arg(table->columnWidth(c))));
        }
    }

    // The results list fits its width exactly with a vertical scroll bar
    // too (a plan longer than the list), in every language: no horizontal
    // scroll bar, every header whole, the last column to the edge.
    void resultsFitBesideTheScrollBar_data() { textsFitInEveryLanguage_data(); }
    void resultsFitBesideTheScrollBar() {
        QFETCH(QString, file);
        StartedForm form;
        LoadLanguageIn(kShipped, file, 1033);
        form.applyCaptions();
        form.show();
        QVERIFY(QTest::qWaitForWindowExposed(&form));
        QVector<ResultRow> rows;
        QVector<ContainerFill> fills;
        for (int i = 0; i < 40; ++i) {
            rows.append({QStringLiteral("Container-%1").arg(i / 3), QStringLiteral("BLOCK-%1").arg(i), "1.25", "3.75"});
            fills.append(ContainerFill{3.75, 4, 3, 3});
        }
        part<ResultsModel>(form, "resultsModel")->addRows(rows, fills);
        auto* list = part<QTreeView>(form, "resultsList");
        QTRY_VERIFY(list->verticalScrollBar()->isVisible());
        QHeaderView* h = list->header();
        QTRY_COMPARE(h->sectionPosition(h->count() - 1) + h->sectionSize(h->count() - 1), list->viewport()->width());
        QCOMPARE(list->horizontalScrollBar()->maximum(), 0);
        for (int i = 0; i < h->count(); ++i)
            QVERIFY2(headerTextWidth(*h, i) + headerPadding(*h) <= h->sectionSize(i),
                     qPrintable(h->model()->headerData(i, Qt::Horizontal).toString()));
    }

    // The first size and place: the design size where it fits, else the
    // screen's available area; centred and never above or left of it.
    void firstGeometry_data() {
        QTest::addColumn<QSize>("wanted");
        QTest::addColumn<QSize>("least");
        QTest::addColumn<QRect>("available");
        QTest::addColumn<QMargins>("frame");
        QTest::addColumn<QRect>("geometry");
        QTest::newRow("1920x1080, fits") << QSize(734, 560) << QSize(500, 400) << QRect(0, 0, 1920, 1040)
                                         << QMargins(0, 0, 0, 0) << QRect(593, 240, 734, 560);
        // 1280x800 at 150 %: 853 x 533 logical pixels, a panel of 24 at the top.
        QTest::newRow("1280x800 at 150 %") << QSize(734, 560) << QSize(500, 400) << QRect(0, 24, 853, 509)
                                           << QMargins(0, 0, 0, 0) << QRect(59, 24, 734, 509);
        QTest::newRow("with a title bar") << QSize(734, 560) << QSize(500, 400) << QRect(0, 24, 853, 509)
                                          << QMargins(1, 30, 1, 1) << QRect(59, 54, 734, 478);
        QTest::newRow("narrower than the design") << QSize(734, 560) << QSize(500, 400) << QRect(0, 0, 640, 480)
                                                  << QMargins(0, 0, 0, 0) << QRect(0, 0, 640, 480);
        QTest::newRow("smaller than the least") << QSize(734, 560) << QSize(500, 400) << QRect(10, 10, 400, 300)
                                                << QMargins(0, 0, 0, 0) << QRect(10, 10, 500, 400);
    }
    void firstGeometry() {
        QFETCH(QSize, wanted);
        QFETCH(QSize, least);
        QFETCH(QRect, available);
        QFETCH(QMargins, frame);
        QFETCH(QRect, geometry);
        QCOMPARE(windowplace::firstGeometry(wanted, least, available, frame), geometry);
    }

    // The window's least size fits a 1280x800 screen at 150 % (853 x 533
    // logical pixels, less a panel) in every language: the first place can
    // keep it whole.
    void leastSizeFitsASmallScreen_data() { textsFitInEveryLanguage_data(); }
    void leastSizeFitsASmallScreen() {
        QFETCH(QString, file);
        StartedForm form;
        LoadLanguageIn(kShipped, file, 1033);
        form.applyCaptions();
        form.show();
        QVERIFY(QTest::qWaitForWindowExposed(&form));
        const QSize least = form.minimumSizeHint();
        QVERIFY2(least.width() <= 853 && least.height() <= 533 - 30,
                 qPrintable(QStringLiteral("%1 x %2").arg(least.width()).arg(least.height())));
    }

    // Started without any display, the program says what to do instead and
    // ends with status 1 before Qt would abort.
    void withoutADisplayTheProgramSaysWhatToDo() {
        QProcess p;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        for (const char* name : {"DISPLAY", "WAYLAND_DISPLAY", "QT_QPA_PLATFORM"}) env.remove(name);
        p.setProcessEnvironment(env);
        p.start(QStringLiteral(LOADRIX_EXECUTABLE), {});
        QVERIFY(p.waitForFinished(30000));
        QCOMPARE(p.exitStatus(), QProcess::NormalExit);
        QCOMPARE(p.exitCode(), 1);
        const QString err = QString::fromLocal8Bit(p.readAllStandardError());
        QVERIFY2(err.contains("xvfb-run -a") && err.contains("loadrix-plan") && err.contains("desktop"),
                 qPrintable(err));
        // A display named that does not answer is no display either.
        env.insert(QStringLiteral("DISPLAY"), QStringLiteral(":93"));
        p.setProcessEnvironment(env);
        p.start(QStringLiteral(LOADRIX_EXECUTABLE), {});
        QVERIFY(p.waitForFinished(30000));
        QCOMPARE(p.exitStatus(), QProcess::NormalExit);
        QCOMPARE(p.exitCode(), 1);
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

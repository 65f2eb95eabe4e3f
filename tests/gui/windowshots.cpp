// Pictures of the windows for a look by eye; not a test, so not run by
// ctest. Run it by hand, at 96 DPI and (QT_SCALE_FACTOR=1.5) at 144 DPI:
//
//   LOADRIX_SCREENSHOT_DIR=/tmp/shots build/tests/windowshots
//
// The folder is made when it does not exist. On a screen of a given size
// (the main window placed as the program places it, the whole screen taken):
//
//   LOADRIX_SCREENSHOT_DIR=/tmp/shots xvfb-run -a -s "-screen 0 1280x800x24" \
//       env QT_QPA_PLATFORM=xcb QT_SCALE_FACTOR=1.5 build/tests/windowshots mainWindowOnTheScreen
#include <QAbstractItemView>
#include <QAction>
#include <QComboBox>
#include <QDialog>
#include <QLabel>
#include <QMenu>
#include <QPushButton>
#include <QScreen>
#include <QtTest>
#include <cstdio>
#include <memory>

#include "core/engine/fewestsearch.h"
#include "core/i18n/catalogue.h"
#include "core/report/loadinglist.h"
#include "core/startup.h"
#include "core/tables/fillbar.h"
#include "core/tables/tables.h"
#include "gui/i18n/languagewindow.h"
#include "gui/mainwindow/mainwindow.h"
#include "gui/mainwindow/windowplace.h"
#include "gui/report/reportcommands.h"
#include "support/formparts.h"
#include "support/recordinguserio.h"
#include "support/startedform.h"

namespace {
// The folder that holds the shipped .lang.txt files.
const QString kShipped = QStringLiteral(LOADRIX_SOURCE_DIR "/Languages");
}

// Each private slot saves pictures under dir. When initTestCase calls QSKIP, QtTest skips every
// slot, so a run with no folder set writes nothing.
class WindowShots : public QObject {
    Q_OBJECT
    plat::InstalledRecorder io;
    // Read once in initTestCase; every picture is saved under it.
    QString dir;

private slots:
    void initTestCase() {
        dir = qEnvironmentVariable("LOADRIX_SCREENSHOT_DIR");
        if (dir.isEmpty()) QSKIP("LOADRIX_SCREENSHOT_DIR is not set");
        // mkpath makes any missing parent folders and also succeeds when the folder already
        // exists.
        QVERIFY2(QDir().mkpath(dir), qPrintable("cannot make the folder " + dir));
    }
    void cleanup() { ResetLanguage(); }

    // Two pictures: the empty window, then the sample after it is calculated, with up to 20 s
    // allowed for the calculation.
    void mainWindow() {
        StartedForm form;
        form.show();
        QVERIFY(QTest::qWaitForWindowExposed(&form));
        QVERIFY(form.grab().save(dir + "/main-empty.png"));
        form.fillSample();
        part<QPushButton>(form, "calculateButton")->click();
        QTRY_VERIFY_WITH_TIMEOUT(!form.calculationActive(), 20000);
        QVERIFY(form.grab().save(dir + "/main-sample.png"));
    }

    // The Help menu with the exact search switch, and the window after a
    // table no assignment fits, in every shipped language.
    void helpMenuAndNoAssignment_data() {
        QTest::addColumn<QString>("file");
        QTest::newRow("en") << "";
        QTest::newRow("de") << "German.lang.txt";
        QTest::newRow("fr") << "French.lang.txt";
        QTest::newRow("es") << "Spanish.lang.txt";
        QTest::newRow("tr") << "Turkish.lang.txt";
    }
    void helpMenuAndNoAssignment() {
        QFETCH(QString, file);
        // The row tag, such as "de", names the pictures rather than the file.
        const QString code = QString::fromLatin1(QTest::currentDataTag());
        StartedForm form;
        // The language is loaded after the form exists, so applyCaptions puts its texts onto the
        // window already built.
        LoadLanguageIn(kShipped, file, 1033);
        form.applyCaptions();
        form.show();
        QVERIFY(QTest::qWaitForWindowExposed(&form));
        // Opened at the form's top-left and grabbed on its own, since the menu is a separate
        // window.
        part<QMenu>(form, "helpMenu")->popup(form.mapToGlobal(QPoint(0, 0)));
        QTRY_VERIFY(part<QMenu>(form, "helpMenu")->isVisible());
        QVERIFY(part<QMenu>(form, "helpMenu")->grab().save(dir + "/help-menu-" + code + ".png"));
        part<QMenu>(form, "helpMenu")->hide();
        // One load named "Big" with 6 in column 4, and two containers K1 and K2 with 5 in columns
        // 1 and 2: the table the comment above says no assignment fits.
        part<GridModel>(form, "loadsModel")->setCell(0, 1, "Big");
        part<GridModel>(form, "loadsModel")->setCell(4, 1, "6");
        for (int r = 1; r <= 2; ++r) {
            part<GridModel>(form, "containersModel")->setCell(0, r, QString("K%1").arg(r));
            part<GridModel>(form, "containersModel")->setCell(1, r, "5");
            part<GridModel>(form, "containersModel")->setCell(2, r, "5");
        }
        part<QPushButton>(form, "calculateButton")->click();
        QTRY_VERIFY_WITH_TIMEOUT(!form.calculationActive(), 20000);
        QVERIFY(form.grab().save(dir + "/main-no-assignment-" + code + ".png"));
        // The sample's plan: every column of the results and its fill bars.
        form.fillSample();
        part<QPushButton>(form, "calculateButton")->click();
        QTRY_VERIFY_WITH_TIMEOUT(!form.calculationActive(), 20000);
        QVERIFY(form.grab().save(dir + "/main-sample-" + code + ".png"));
        // The sample with weights: the Weight columns, the weight totals,
        // both fills in the bar column.
        const int loads = int(form.loadCount()), boxes = int(form.containerCount());
        for (int r = 1; r <= loads; ++r)
            part<GridModel>(form, "loadsModel")->setCell(tables::kWeight, r, QString::number(150 + 37 * r));
        for (int r = 1; r <= boxes; ++r)
            part<GridModel>(form, "containersModel")
                ->setCell(tables::kWeightLimit, r, r == boxes ? "" : "2500");
        // Both totals are shown so that the weight totals appear in the picture.
        form.showTotalLoadVolume();
        form.showTotalContainerVolume();
        part<QPushButton>(form, "calculateButton")->click();
        QTRY_VERIFY_WITH_TIMEOUT(!form.calculationActive(), 20000);
        QVERIFY(form.grab().save(dir + "/main-weights-" + code + ".png"));
        // The weights and limits are cleared again, so the Fewest Containers pictures start from
        // the plain sample.
        for (int r = 1; r <= loads; ++r) part<GridModel>(form, "loadsModel")->setCell(tables::kWeight, r, "");
        for (int r = 1; r <= boxes; ++r)
            part<GridModel>(form, "containersModel")->setCell(tables::kWeightLimit, r, "");
        // Fewest Containers on: the sample, and a table whose count stays
        // above the bound (the longer status).
        part<QAction>(form, "fewestContainersAction")->setChecked(true);
        part<QPushButton>(form, "calculateButton")->click();
        QTRY_VERIFY_WITH_TIMEOUT(!form.calculationActive(), 20000);
        QVERIFY(form.grab().save(dir + "/main-fewest-sample-" + code + ".png"));
        for (int r = 1; r <= 20; ++r)  // the sample's loads
            for (int c = 0; c < tables::kLoadColumns; ++c)
                part<GridModel>(form, "loadsModel")->setCell(c, r, "");
        int n = 0;
        // Eight loads with the values listed, and eight containers with 14 in column 1 (13.5 for
        // the eighth) and 8 in column 2: the table the comment above describes.
        for (const char* v : {"12", "11", "11", "11", "10", "6", "6", "1"}) {
            ++n;
            part<GridModel>(form, "loadsModel")->setCell(0, n, QString("L%1").arg(n));
            part<GridModel>(form, "loadsModel")->setCell(4, n, v);
            part<GridModel>(form, "containersModel")->setCell(0, n, QString("K%1").arg(n));
            part<GridModel>(form, "containersModel")->setCell(1, n, n == 8 ? "13.5" : "14");
            part<GridModel>(form, "containersModel")->setCell(2, n, "8");
        }
        part<QPushButton>(form, "calculateButton")->click();
        QTRY_VERIFY_WITH_TIMEOUT(!form.calculationActive(), 20000);
        QVERIFY(form.grab().save(dir + "/main-fewest-bound-" + code + ".png"));
        part<QAction>(form, "fewestContainersAction")->setChecked(false);
    }

    // The main window on this screen as the program places it, in every
    // shipped language: full tables (long totals) and a fewest status of
    // three-digit counts. The window, and the whole screen around it.
    void mainWindowOnTheScreen_data() { helpMenuAndNoAssignment_data(); }
    void mainWindowOnTheScreen() {
        QFETCH(QString, file);
        const QString code = QString::fromLatin1(QTest::currentDataTag());
        StartedForm form;
        LoadLanguageIn(kShipped, file, 1033);
        form.applyCaptions();
        // Placed before show, as the program places it.
        windowplace::placeInAvailableArea(form);
        form.show();
        QVERIFY(QTest::qWaitForWindowExposed(&form));
        // 999 loads and 331 containers with zero-padded names such as "LOAD-007" and long
        // decimals, which make the totals long.
        for (int r = 1; r <= 999; ++r) {
            part<GridModel>(form, "loadsModel")->setCell(0, r, QString("LOAD-%1").arg(r, 3, 10, QChar('0')));
            part<GridModel>(form, "loadsModel")->setCell(4, r, "123.456789");
        }
        for (int r = 1; r <= 331; ++r) {
            part<GridModel>(form, "containersModel")
                ->setCell(0, r, QString("CONTAINER-%1").arg(r, 3, 10, QChar('0')));
            part<GridModel>(form, "containersModel")->setCell(1, r, "9876.54321");
            part<GridModel>(form, "containersModel")->setCell(2, r, "4");
        }
        form.showTotalLoadVolume();
        form.showTotalContainerVolume();
        // As Open does after reading a table.
        form.widenColumnsForEntries();
        // Filled with 331, 999 and 330, giving the three-digit counts described above.
        form.setStatusText(MainWindow::CalculatorPanel,
                           formatArgs(Translate("Success: %s of %s containers used (at least %s needed)"),
                                      {"331", "999", "330"}));
        // Lets pending events run so the layout settles before the grab.
        QTest::qWait(300);
        QScreen* screen = form.screen();
        // The screen's own pixels in the name: 1280x800 at 150 % is 853 x 533 logical.
        const QSize pixels = screen->size() * screen->devicePixelRatio();
        const QString size = QStringLiteral("%1x%2").arg(pixels.width()).arg(pixels.height());
        // Only a ratio of 1.5 is named "144"; any other ratio is named "96".
        const QString dpi = qFuzzyCompare(form.devicePixelRatioF(), 1.5) ? "144" : "96";
        // For example main-screen-de-1280x800-144, followed by -window.png or -screen.png.
        const QString stem = dir + "/main-screen-" + code + "-" + size + "-" + dpi;
        QVERIFY(form.grab().save(stem + "-window.png"));
        // grabWindow(0) takes the whole screen around the window.
        QVERIFY(screen->grabWindow(0).save(stem + "-screen.png"));
        const QRect frame = form.frameGeometry(), available = screen->availableGeometry();
        // A window outside the available area is only warned about, because this run makes
        // pictures rather than pass or fail checks.
        if (!available.contains(frame))
            qWarning("%s: the window %d,%d %dx%d is not inside the available area %d,%d %dx%d",
                     qPrintable(code), frame.x(), frame.y(), frame.width(), frame.height(), available.x(),
                     available.y(), available.width(), available.height());
        // Prints one line for each row to stdout, including the minimum size hint, so sizes can be
        // compared across languages.
        std::printf("%s %s: window %dx%d at %d,%d in %dx%d, least %dx%d\n", qPrintable(code),
                    qPrintable(size), form.width(), form.height(), form.x(), form.y(), available.width(),
                    available.height(), form.minimumSizeHint().width(), form.minimumSizeHint().height());
    }

    // Export PDF of a plan of 999 loads in 750 containers: the progress
    // window over the main window while the pages are laid out.
    void exportProgress_data() { helpMenuAndNoAssignment_data(); }
    void exportProgress() {
        QFETCH(QString, file);
        const QString code = QString::fromLatin1(QTest::currentDataTag());
        StartedForm form;
        LoadLanguageIn(kShipped, file, 1033);
        form.applyCaptions();
        form.show();
        QVERIFY(QTest::qWaitForWindowExposed(&form));
        report::ReportInput in;
        in.title = form.context().appTitle;
        in.status = Translate("Success");
        in.made = QDateTime::currentDateTime();
        in.loads = GridCells(tables::kLoadColumns);
        in.containers = GridCells(tables::kContainerColumns);
        // Load r goes into container (r-1)%750+1, so load 751 joins container 1. Containers 1 to
        // 249 therefore take two loads, since 999 − 750 = 249, and containers 250 to 750 take one,
        // which is what placed records.
        for (int r = 1; r <= 999; ++r) {
            const int c = (r - 1) % 750 + 1;
            in.loads.ref(tables::kLoadName, r) = QString("LOAD-%1").arg(r, 3, 10, QChar('0'));
            in.loads.ref(tables::kVolume, r) = "1";
            in.containers.ref(tables::kContainerName, c) = QString("CONTAINER-%1").arg(c, 3, 10, QChar('0'));
            in.containers.ref(tables::kVolumeLimit, c) = "3";
            in.containers.ref(tables::kLoadLimit, c) = "2";
            // Weights too: every load 250 kg, every other container limited to 600 kg.
            in.loads.ref(tables::kWeight, r) = "250";
            if (c % 2) in.containers.ref(tables::kWeightLimit, c) = "600";
            const int placed = c <= 249 ? 2 : 1;
            in.rows.append(ResultRow{in.containers.at(tables::kContainerName, c),
                                     in.loads.at(tables::kLoadName, r), "1", QString::number(placed), "250"});
            // A fill is appended for each load. With 2 placed in odd container 3, for example, the
            // weight is 500 against a limit of 600; even containers have no weight limit
            // (INFINITY).
            in.fills.append(ContainerFill{double(placed), 3, 2, placed, 250.0 * placed,
                                          c % 2 ? 600.0 : double(INFINITY)});
        }
        // The recorder answers the save question with this path, so no dialog waits for input.
        io.nextSaveFiles = {dir + "/export-" + code + ".pdf"};
        bool grabbed = false;
        // Fires 450 ms later, inside the event loop that runs while exportPdfCommand lays out the
        // pages. It grabs any visible top-level dialog other than the form, and then the busy form
        // behind it.
        QTimer::singleShot(450, [&] {
            for (QWidget* w : QApplication::topLevelWidgets())
                if (w != &form && w->isVisible() && qobject_cast<QDialog*>(w)) {
                    grabbed = w->grab().save(dir + "/export-progress-" + code + ".png") &&
                              form.grab().save(dir + "/export-busy-" + code + ".png");
                }
        });
        QString last;
        report::exportPdfCommand(&form, report::loadingListHtml(in), in.title, QDate::currentDate(), last);
        // Only warns when the export finished before the 450 ms grab.
        if (!grabbed) qWarning("%s: the export ended before its progress window showed", qPrintable(code));
    }

    // The code names the pictures; the language names the file to load.
    void languageWindow_data() {
        QTest::addColumn<QString>("language");
        QTest::addColumn<QString>("code");
        QTest::newRow("German") << "German"
                                << "de";
        QTest::newRow("French") << "French"
                                << "fr";
        QTest::newRow("Turkish") << "Turkish"
                                 << "tr";
        QTest::newRow("Spanish") << "Spanish"
                                 << "es";
    }
    void languageWindow() {
        QFETCH(QString, language);
        QFETCH(QString, code);
        LoadLanguageIn(kShipped, language + ".lang.txt", 1033);
        LanguageHost host;
        // The setter does nothing and the executable path is /bin/true.
        host.setLanguageFile = [](const QString&) {};
        host.executablePath = QStringLiteral("/bin/true");
        auto w = std::make_unique<LanguageWindow>(host);
        w->show();
        QVERIFY(QTest::qWaitForWindowExposed(w.get()));
        // A label whose size hint is wider than the label is reported as cut off, without failing
        // the run.
        for (QLabel* label : {w->languageLabel, w->translatorsLabel})
            if (label->sizeHint().width() > label->width())
                qWarning("cut off: %s", qPrintable(label->text()));
        QVERIFY(w->grab().save(dir + "/language-" + code + ".png"));
        // Only the German row also grabs the open list.
        if (code != "de") return;
        w->languageList->showPopup();
        // The list's popup is its view's own top-level window, so it is grabbed separately.
        QWidget* popup = w->languageList->view()->window();
        QTRY_VERIFY(popup->isVisible());
        QVERIFY(popup->grab().save(dir + "/language-de-list.png"));
        w->languageList->hidePopup();
    }
};

// The moc output is included here because WindowShots is declared in this .cpp file.
QTEST_MAIN(WindowShots)
#include "windowshots.moc"

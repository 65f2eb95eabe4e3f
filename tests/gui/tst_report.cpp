// The loading list from the window (Print, Export PDF) and from loadrix-plan,
// read back from the PDF with pdftotext.
#include <QAction>
#include <QBuffer>
#include <QPdfWriter>
#include <QProcess>
#include <QTemporaryDir>
#include <QtTest>

#include "core/i18n/catalogue.h"
#include "core/platform/savefile.h"
#include "core/platform/textfile.h"
#include "core/report/loadinglist.h"
#include "core/tables/results.h"
#include "gui/mainwindow/mainwindow.h"
#include "gui/report/pagedreport.h"
#include "gui/report/reportcommands.h"
#include "support/calculation.h"
#include "support/formparts.h"
#include "support/recordinguserio.h"
#include "support/startedform.h"

namespace {
// Folder the language rows load their files from; the path is fixed at build time through
// LOADRIX_SOURCE_DIR.
const QString kShipped = QStringLiteral(LOADRIX_SOURCE_DIR "/Languages");

// The eighteen load names the sample is expected to produce, padded to two digits: i = 7 gives
// BLOCK-07 and i = 18 gives BLOCK-18.
QStringList sampleLoadNames() {
    QStringList out;
    for (int i = 1; i <= 18; ++i) out.append(QStringLiteral("BLOCK-%1").arg(i, 2, 10, QChar('0')));
    return out;
}

// The text of a PDF file (of one page when page > 0), as pdftotext reads it.
QString pdfText(const QString& file, int page = 0) {
    // -layout keeps each table row on its own line, so names stay apart from their neighbours by
    // whitespace; -f and -l with the same number limit the output to that page, e.g. page 3 gives
    // -f 3 -l 3.
    QStringList args = {"-layout"};
    if (page > 0) args += {"-f", QString::number(page), "-l", QString::number(page)};
    QProcess p;
    // The trailing "-" makes pdftotext write the text to standard output, which is read back
    // below.
    p.start(QStringLiteral("pdftotext"), args + QStringList{file, "-"});
    // A timeout or a non-zero exit returns a marker holding pdftotext's error output, so a check
    // that prints the text shows why it failed.
    if (!p.waitForFinished(60000) || p.exitCode() != 0)
        return QStringLiteral("<pdftotext failed: %1>").arg(QString::fromLocal8Bit(p.readAllStandardError()));
    return QString::fromUtf8(p.readAllStandardOutput());
}

// Reads pdfinfo's "Pages:" line; mid(6) skips that six-character label before the number is
// trimmed and parsed. If no such line is printed, 0 comes back, and the callers' page-count checks
// fail.
int pdfPages(const QString& file) {
    QProcess p;
    p.start(QStringLiteral("pdfinfo"), {file});
    p.waitForFinished(60000);
    for (const QString& line : QString::fromUtf8(p.readAllStandardOutput()).split('\n'))
        if (line.startsWith("Pages:")) return line.mid(6).trimmed().toInt();
    return 0;
}

// Each name once in the text, as a word of its own.
void verifyEachOnce(const QString& text, const QStringList& names) {
    for (const QString& name : names) {
        // The name must stand between whitespace or the ends of the text; escape keeps any pattern
        // characters in a name literal.
        const QRegularExpression word("(^|\\s)" + QRegularExpression::escape(name) + "(\\s|$)");
        int count = 0;
        // Counts every match, so a name printed on two lines gives 2 and fails the check below.
        for (auto it = word.globalMatch(text); it.hasNext(); it.next()) ++count;
        QVERIFY2(count == 1, qPrintable(QStringLiteral("%1 found %2 times").arg(name).arg(count)));
    }
}

// The spy is made before calculateClicked, so a finish signalled at once is still caught; the wait
// allows up to 30 s for exactly one calculationFinished, and the results must then hold one row
// per sample load, 18 in all.
void calculateSample(MainWindow& form) {
    form.fillSample();
    QSignalSpy ended(&form, &MainWindow::calculationFinished);
    form.calculateClicked();
    QTRY_VERIFY_WITH_TIMEOUT(ended.size() == 1, 30000);
    QCOMPARE(part<ResultsModel>(form, "resultsModel")->rowCount(), 18);
}
}  // namespace

// io records the save, print and message requests the window makes; each test queues its answers
// (nextSaveFiles, nextPrinters) before an action and reads the requests back after it. dir holds
// every file the tests write.
class TestReport : public QObject {
    Q_OBJECT
    plat::InstalledRecorder io;
    QTemporaryDir dir;

private slots:
    // Requests are read by index (saveRequests[0], printDialogs[1]), so the recorder is reset
    // before each test function.
    void init() { io.reset(); }
    // samplePlanAsPdf and pagesHaveNumbersAndTheTitle load German or Turkish; the language is
    // reset after each test so later checks against Translate are not affected.
    void cleanup() { ResetLanguage(); }

    // Print and Export PDF wait for a plan in the results list, and wait
    // again while a new calculation has cleared it.
    void menuItemsFollowTheResultsList() {
        StartedForm form;
        auto* print = part<QAction>(form, "printAction");
        auto* pdf = part<QAction>(form, "exportPdfAction");
        QCOMPARE(print->shortcut(), QKeySequence(QKeySequence::Print));
        QVERIFY(!print->isEnabled());
        QVERIFY(!pdf->isEnabled());
        calculateSample(form);
        QVERIFY(print->isEnabled());
        QVERIFY(pdf->isEnabled());
        // Clearing the model, not starting a calculation, disables the actions again, which shows
        // they follow the list's contents.
        part<ResultsModel>(form, "resultsModel")->clear();
        QVERIFY(!print->isEnabled());
        QVERIFY(!pdf->isEnabled());
    }

    // The sample plan as PDF, in English and German: a valid file whose
    // text names every load once, every container, and the figures in the
    // language's words; the dialog offers a name from the date and asks
    // before overwriting.
    void samplePlanAsPdf_data() {
        // heading is both the title expected in the PDF text and the start of the file name the
        // dialog offers.
        QTest::addColumn<QString>("language");
        QTest::addColumn<QString>("heading");
        QTest::newRow("English") << ""
                                 << "Loading List";
        QTest::newRow("German") << "German.lang.txt"
                                << "Ladeliste";
    }
    void samplePlanAsPdf() {
        QFETCH(QString, language);
        QFETCH(QString, heading);
        StartedForm form;
        // The language is loaded before applyCaptions, so the window and its report use it, and
        // Translate below gives the words the report was written with.
        LoadLanguageIn(kShipped, language, 1033);
        form.applyCaptions();
        calculateSample(form);
        // The data tag goes into the name, e.g. sample-German.pdf, so the two rows write separate
        // files.
        const QString file = dir.filePath(QStringLiteral("sample-%1.pdf").arg(QTest::currentDataTag()));
        // The save dialog's queued answer: the export writes to this path.
        io.nextSaveFiles = {file};
        part<QAction>(form, "exportPdfAction")->trigger();
        // On failure, the first message shown is printed.
        QVERIFY2(io.messages.isEmpty(), qPrintable(io.messages.value(0).text));
        QCOMPARE(io.saveRequests.size(), 1);
        QVERIFY(io.saveRequests[0].confirmOverwrite);
        QCOMPARE(io.saveRequests[0].defaultExtension, QStringLiteral("pdf"));
        // The offered name is the heading, a space and today's date in ISO form, with the .pdf
        // extension.
        QCOMPARE(io.saveRequests[0].initialFile,
                 heading + " " + QDate::currentDate().toString(Qt::ISODate) + ".pdf");

        const QByteArray bytes = plat::readFileBytes(file);
        // Checks the PDF header and end marker; trimmed allows line breaks after the marker.
        QVERIFY(bytes.startsWith("%PDF-"));
        QVERIFY(bytes.trimmed().endsWith("%%EOF"));
        const QString text = pdfText(file);
        QVERIFY2(text.contains(heading), qPrintable(text));
        verifyEachOnce(text, sampleLoadNames());
        // The sample's seven containers, Container-01 to Container-07; only their presence is
        // checked, not how often they appear.
        for (int c = 1; c <= 7; ++c) QVERIFY(text.contains(QStringLiteral("Container-0%1").arg(c)));
        QVERIFY(text.contains(Translate("Loads placed")));
        // The translated "%s of %s" is filled with 18 and 18, giving "18 of 18" in English and the
        // German row's own wording.
        QVERIFY(text.contains(formatArgs(Translate("%s of %s"), {"18", "18"})));
        // Every load is placed, so the not-placed section must be absent.
        QVERIFY(!text.contains(Translate("Loads not placed")));

        // The next export offers a new name in the folder of the last one.
        io.nextSaveFiles = {""};
        form.exportLoadingListPdf();
        // value(1) gives an empty request if no second dialog came, so the compare fails instead
        // of reading past the list.
        QCOMPARE(QFileInfo(io.saveRequests.value(1).initialFile).dir(), QFileInfo(file).dir());
    }

    // A PDF that cannot be written is reported, and no file is left.
    void failedPdfWriteIsReported_data() {
        QTest::addColumn<QString>("file");
        QTest::newRow("missing folder") << dir.filePath("no such folder/list.pdf");
        // /dev/full accepts the open but fails each write for lack of space, so this row tests a
        // failure during writing rather than at opening.
        QTest::newRow("device without room") << "/dev/full";
    }
    void failedPdfWriteIsReported() {
        QFETCH(QString, file);
        StartedForm form;
        calculateSample(form);
        io.nextSaveFiles = {file};
        form.exportLoadingListPdf();
        QCOMPARE(io.messages.size(), 1);
        QVERIFY2(io.messages[0].text.contains(file), qPrintable(io.messages[0].text));
        QCOMPARE(io.messages[0].icon, plat::MsgIcon::Error);
        // /dev/full and its folder exist anyway, so the no-file checks run only for the
        // missing-folder row, where neither the file nor its folder may be created.
        if (!file.startsWith("/dev/")) {
            QVERIFY(!QFileInfo::exists(file));
            QVERIFY(!QFileInfo::exists(QFileInfo(file).path()));
        }
    }

    // Print: the standard print dialog, offered with the locale's paper;
    // the pages it prints (here into a PDF file) hold every load. A
    // cancelled dialog prints nothing.
    void printThroughTheDialog() {
        StartedForm form;
        calculateSample(form);
        // No printer is queued, so only the dialog is recorded; the count shows it was shown.
        form.printLoadingList();  // cancelled
        QCOMPARE(io.printDialogs.size(), 1);
        const QString file = dir.filePath("printed.pdf");
        // The queued printer is a file path, so the printed pages land in a PDF that pdftotext can
        // read.
        io.nextPrinters = {file};
        form.printLoadingList();
        QVERIFY(io.messages.isEmpty());
        QCOMPARE(io.printDialogs.size(), 2);
        // The paper offered must be paperFor of the system locale, the same function paperByLocale
        // checks.
        QCOMPARE(io.printDialogs[1].pageSize, int(report::paperFor(QLocale::system())));
        verifyEachOnce(pdfText(file), sampleLoadNames());
    }

    void paperByLocale_data() {
        QTest::addColumn<QString>("locale");
        QTest::addColumn<int>("paper");
        // The US, Canada and Mexico rows expect Letter; the rest expect A4.
        QTest::newRow("en_US") << "en_US" << int(QPageSize::Letter);
        QTest::newRow("en_CA") << "en_CA" << int(QPageSize::Letter);
        QTest::newRow("es_MX") << "es_MX" << int(QPageSize::Letter);
        QTest::newRow("en_GB") << "en_GB" << int(QPageSize::A4);
        QTest::newRow("de_DE") << "de_DE" << int(QPageSize::A4);
        QTest::newRow("tr_TR") << "tr_TR" << int(QPageSize::A4);
    }
    void paperByLocale() {
        QFETCH(QString, locale);
        QFETCH(int, paper);
        // The locale is built from its name, so the result does not depend on the machine running
        // the test.
        QCOMPARE(int(report::paperFor(QLocale(locale))), paper);
    }

    // A plan of many containers over several pages: each container's block
    // (heading and loads) lies on one page, and every page is used.
    void containerBlocksStayOnOnePage_data() {
        QTest::addColumn<int>("paper");
        QTest::newRow("A4") << int(QPageSize::A4);
        QTest::newRow("Letter") << int(QPageSize::Letter);
    }
    void containerBlocksStayOnOnePage() {
        QFETCH(int, paper);
        report::ReportInput in;
        in.title = "Loadrix";
        // Empty grids shaped by each table's columns; cells are set with ref(column, row), rows
        // counted from 1.
        in.loads = GridCells(tables::kLoadColumns);
        in.containers = GridCells(tables::kContainerColumns);
        QMap<QString, QStringList> loadsOf;
        int load = 0;
        for (int c = 1; c <= 14; ++c) {
            const QString box = QStringLiteral("BOX-%1").arg(c, 2, 10, QChar('0'));
            in.containers.ref(tables::kContainerName, c) = box;
            in.containers.ref(tables::kVolumeLimit, c) = "100";
            in.containers.ref(tables::kLoadLimit, c) = "20";
            // Between 5 and 13 loads per container: c = 1 gives 5 + 7 % 9 = 12, c = 2 gives 5 + 14
            // % 9 = 10, c = 9 gives 5 + 63 % 9 = 5.
            const int count = 5 + (c * 7) % 9;
            for (int i = 0; i < count; ++i) {
                ++load;
                const QString name = QStringLiteral("L%1").arg(load, 3, 10, QChar('0'));
                // Column 0 holds the name; columns 1 to 4 get 101 to 104.
                for (int col = 0; col < 5; ++col)
                    in.loads.ref(col, load) = col == 0 ? name : QStringLiteral("%1").arg(100 + col);
                // One result row and one fill per load, each carrying the container's load count.
                in.rows.append(ResultRow{box, name, "1", QString::number(count)});
                in.fills.append(ContainerFill{double(count), 100, 20, count});
                // loadsOf keeps each box's loads for the page check at the end.
                loadsOf[box].append(name);
            }
        }
        const QString file = dir.filePath(QStringLiteral("pages-%1.pdf").arg(paper));
        QString reason;
        // pdfOf renders the HTML at the given paper; writeFileAtomically returns false and fills
        // reason when the write fails.
        QVERIFY(plat::writeFileAtomically(
            file, report::pdfOf(report::loadingListHtml(in), QPageSize::PageSizeId(paper), "Loadrix"),
            reason));
        const int pages = pdfPages(file);
        // At least three pages, so blocks really meet page breaks.
        QVERIFY2(pages >= 3, qPrintable(QString::number(pages)));
        QMap<QString, int> pageOf;
        for (int p = 1; p <= pages; ++p) {
            const QString text = pdfText(file, p);
            QVERIFY2(!text.trimmed().isEmpty(), qPrintable(QStringLiteral("page %1 is empty").arg(p)));
            // Matches box names and three-digit load names as whole words; the title "Loadrix"
            // does not match.
            static const QRegularExpression word(QStringLiteral("\\b(BOX-\\d\\d|L\\d\\d\\d)\\b"));
            for (auto it = word.globalMatch(text); it.hasNext();) {
                const QString w = it.next().captured(1);
                // A word seen on two pages would mean a repeated row or a split block.
                QVERIFY2(!pageOf.contains(w), qPrintable(w + " twice"));
                pageOf[w] = p;
            }
        }
        for (auto it = loadsOf.cbegin(); it != loadsOf.cend(); ++it) {
            QVERIFY2(pageOf.contains(it.key()), qPrintable(it.key()));
            for (const QString& l : it.value())
                QVERIFY2(pageOf.value(l) == pageOf.value(it.key()),
                         qPrintable(QStringLiteral("%1 on page %2, %3 on page %4")
                                        .arg(l)
                                        .arg(pageOf.value(l))
                                        .arg(it.key())
                                        .arg(pageOf.value(it.key()))));
        }
    }

    // Every page has the small header: the title and "Page n of N" in the
    // language of the window; a container too tall for a page goes on over
    // pages of its own (its table's head on each), and the blocks after it
    // follow.
    void pagesHaveNumbersAndTheTitle_data() {
        QTest::addColumn<QString>("language");
        QTest::addColumn<QString>("pageFormat");
        QTest::newRow("English") << "" << "Page %1 of %2";
        QTest::newRow("German") << "German.lang.txt" << "Seite %1 von %2";
        QTest::newRow("Turkish") << "Turkish.lang.txt" << "Sayfa %1 / %2";
    }
    void pagesHaveNumbersAndTheTitle() {
        QFETCH(QString, language);
        QFETCH(QString, pageFormat);
        LoadLanguageIn(kShipped, language, 1033);
        report::ReportInput in;
        in.title = "Loadrix";
        in.loads = GridCells(tables::kLoadColumns);
        in.containers = GridCells(tables::kContainerColumns);
        int load = 0;
        for (int c = 1; c <= 6; ++c) {
            const QString box = QStringLiteral("BOX-%1").arg(c, 2, 10, QChar('0'));
            in.containers.ref(tables::kContainerName, c) = box;
            in.containers.ref(tables::kVolumeLimit, c) = "1000";
            in.containers.ref(tables::kLoadLimit, c) = "200";
            // The third is taller than a page.
            const int count = c == 3 ? 150 : 12;
            for (int i = 0; i < count; ++i) {
                ++load;
                const QString name = QStringLiteral("L%1").arg(load, 3, 10, QChar('0'));
                // Only the name and volume columns are set for these loads.
                in.loads.ref(tables::kLoadName, load) = name;
                in.loads.ref(tables::kVolume, load) = "1";
                in.rows.append(ResultRow{box, name, "1", QString::number(count)});
                in.fills.append(ContainerFill{double(count), 1000, 200, count});
            }
        }
        const QString file = dir.filePath(QStringLiteral("numbers-%1.pdf").arg(QTest::currentDataTag()));
        QString reason;
        QVERIFY(plat::writeFileAtomically(file, report::pdfOf(report::loadingListHtml(in), QPageSize::A4, "Loadrix"),
                                          reason));
        const int pages = pdfPages(file);
        // At least five pages, since BOX-03 alone spans several.
        QVERIFY2(pages >= 5, qPrintable(QString::number(pages)));
        const QString heading = Translate("Loading List");
        QStringList seen;
        for (int p = 1; p <= pages; ++p) {
            const QString text = pdfText(file, p);
            // The header is the first non-blank line of each page's text.
            const QString firstLine = text.trimmed().section('\n', 0, 0);
            // e.g. page 2 of 7 in the German row must read "Seite 2 von 7".
            QVERIFY2(firstLine.contains(pageFormat.arg(p).arg(pages)), qPrintable(firstLine));
            // The header joins the title and the translated heading with " - ".
            QVERIFY2(firstLine.contains("Loadrix - " + heading), qPrintable(firstLine));
            static const QRegularExpression word(QStringLiteral("\\b(L\\d\\d\\d)\\b"));
            // seen gathers load names in reading order across all pages; the compare below shows
            // the repeated table heads add no names and no rows are lost or reordered.
            for (auto it = word.globalMatch(text); it.hasNext();) seen.append(it.next().captured(1));
        }
        // Every load once, in order, over all pages.
        QCOMPARE(seen.size(), load);
        for (int i = 0; i < load; ++i) QCOMPARE(seen[i], QStringLiteral("L%1").arg(i + 1, 3, 10, QChar('0')));
    }

    // Export PDF can be cancelled: the run stops and no file is written; a
    // run let alone ends with its pages.
    void pagingCanBeCancelled() {
        report::ReportInput in;
        in.title = "Loadrix";
        in.loads = GridCells(tables::kLoadColumns);
        in.containers = GridCells(tables::kContainerColumns);
        // 400 containers with one load each give a run long enough to be cancelled while it is
        // going.
        for (int r = 1; r <= 400; ++r) {
            const QString box = QStringLiteral("BOX-%1").arg(r);
            in.containers.ref(tables::kContainerName, r) = box;
            in.containers.ref(tables::kVolumeLimit, r) = "10";
            in.containers.ref(tables::kLoadLimit, r) = "1";
            in.loads.ref(tables::kLoadName, r) = QStringLiteral("L%1").arg(r);
            in.loads.ref(tables::kVolume, r) = "1";
            // The load name is read back from the grid, so the row and the table hold the same
            // text.
            in.rows.append(ResultRow{box, in.loads.at(tables::kLoadName, r), "1", "1"});
            in.fills.append(ContainerFill{1, 10, 1, 1});
        }
        const QString html = report::loadingListHtml(in);
        // The run is first cancelled, then let alone; each pass has its own buffer, writer and
        // job.
        for (const bool cancel : {true, false}) {
            QBuffer buffer;
            buffer.open(QIODevice::WriteOnly);
            QPdfWriter writer(&buffer);
            report::PagingJob job(html, writer, true);
            // The spy is attached before start, so an early finished signal is not missed.
            QSignalSpy ended(&job, &report::PagingJob::finished);
            // Told on this thread (the job tells from its own).
            QPair<int, int> last{-1, -1};
            QObject here;
            connect(&job, &report::PagingJob::progress, &here, [&](int done, int total) { last = {done, total}; });
            job.start();
            // Cancelled straight after start, so the run must end as Cancelled.
            if (cancel) job.cancel();
            QTRY_COMPARE_WITH_TIMEOUT(ended.size(), 1, 30000);
            // The first argument of finished carries the PagingEnd in a QVariant.
            const auto end = ended[0][0].value<report::PagingEnd>();
            QCOMPARE(end, cancel ? report::PagingEnd::Cancelled : report::PagingEnd::Done);
            if (!cancel) {
                QVERIFY(buffer.data().startsWith("%PDF-"));
                // Progress reports come through the event loop and may arrive after finished, so
                // the check waits until done equals total.
                QTRY_COMPARE(last.first, last.second);
                QVERIFY(last.second > 0);
            }
        }
    }

    // loadrix-plan --report writes the same report beside the plan; a
    // report that cannot be written fails the run with a message.
    void planWritesTheReport() {
        // Test data comes from a folder fixed at build time.
        const QString data = QStringLiteral(LOADRIX_TEST_DATA "/plan/");
        const QString out = dir.filePath("plan.csv"), html = dir.filePath("plan.html");
        QProcess p;
        p.start(QStringLiteral(LOADRIX_PLAN_EXECUTABLE),
                {data + "sample-loads.csv", data + "sample-containers.csv", "-o", out, "--report", html});
        QVERIFY(p.waitForFinished(120000));
        // A successful run exits with 0.
        QCOMPARE(p.exitCode(), 0);
        const QString text = QString::fromUtf8(plat::readFileBytes(html));
        QVERIFY(text.startsWith("<!DOCTYPE html>"));
        for (const QString& name : sampleLoadNames())
            QCOMPARE(text.count("<td class=\"name\">" + name + "</td>"), 1);
        QVERIFY(text.contains("<b>18 of 18</b>"));
        QVERIFY(text.contains("<b>Success</b>"));

        // The same process object runs again, now with the report aimed into a missing folder.
        p.start(QStringLiteral(LOADRIX_PLAN_EXECUTABLE),
                {data + "sample-loads.csv", data + "sample-containers.csv", "-o", out, "--report",
                 dir.filePath("none/plan.html")});
        QVERIFY(p.waitForFinished(120000));
        // A report that cannot be written gives exit code 2, and standard error names its path.
        QCOMPARE(p.exitCode(), 2);
        QVERIFY(QString::fromLocal8Bit(p.readAllStandardError()).contains("none/plan.html"));
    }
};

// QTEST_MAIN creates the application and runs every private slot; the moc include is needed
// because the Q_OBJECT class is declared in this source file.
QTEST_MAIN(TestReport)
#include "tst_report.moc"

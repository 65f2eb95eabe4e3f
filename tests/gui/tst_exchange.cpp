/*
 * Tests the CSV format, reading only the head of a file in pieces, opening and saving the loads
 * and containers tables, the results file, single-cell copy and paste, and the open and save
 * dialogs. Each test gets a fresh MainWindow built as a StartedForm, with a RecordingUserIO
 * installed first so that file dialogs and messages are answered and recorded rather than shown.
 * The helpers open and save put the path in io before running a form command. Tests then read back
 * the grid, the status panels and io.messages. All files are written in one temporary folder,
 * which init empties before every test.
 */
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QClipboard>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileDialog>
#include <QFileInfo>
#include <QGuiApplication>
#include <QItemSelectionModel>
#include <QLineEdit>
#include <QRandomGenerator>
#include <QSignalSpy>
#include <QTableView>
#include <QTemporaryDir>
#include <QTimer>
#include <QTreeView>
#include <QtTest>
#include <csignal>

#include "core/exchange/csv.h"
#include "core/i18n/catalogue.h"
#include "core/platform/filefilter.h"
#include "core/platform/numconv.h"
#include "core/platform/savefile.h"
#include "core/startup.h"
#include "core/tables/gridcells.h"
#include "core/tables/results.h"
#include "core/tables/tables.h"
#include "gui/mainwindow/mainwindow.h"
#include "support/formparts.h"
#include "support/recordinguserio.h"
#include "support/separatorguard.h"
#include "support/startedform.h"

using exchange::CsvQuote;
using Rows = QList<QStringList>;

namespace {

// Fixture folder; file names are appended straight after the trailing slash, and headOfFixtures
// lists every *.csv found here.
const QString kData = QStringLiteral(LOADRIX_TEST_DATA "/exchange/");

// Returns an empty array when the file cannot be opened, so a missing file and an empty file
// compare the same to callers.
QByteArray readAll(const QString& path) {
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// True only when the file opened and every byte went out; a short write counts as failure, which
// matters under FileSizeLimit.
bool writeAll(const QString& path, const QByteArray& bytes) {
    QFile f(path);
    return f.open(QIODevice::WriteOnly) && f.write(bytes) == bytes.size();
}

// Lowers the largest file size this process may write, so that a save of a
// regular file fails part-way as on a full disk.
class FileSizeLimit {
public:
    // SIGXFSZ is ignored before the limit drops, because by POSIX its default action ends the
    // process; ignored, a write past the limit instead fails with EFBIG, which the tests expect as
    // the reason "File too large". Only the soft limit is lowered; the hard limit stays, so the
    // destructor can raise it back. ok_ records whether setrlimit took effect, and tests check it
    // before relying on the limit.
    explicit FileSizeLimit(rlim_t bytes) {
        oldHandler_ = std::signal(SIGXFSZ, SIG_IGN);
        getrlimit(RLIMIT_FSIZE, &old_);
        rlimit lower = old_;
        lower.rlim_cur = bytes;
        ok_ = setrlimit(RLIMIT_FSIZE, &lower) == 0;
    }
    // Undoes the constructor in reverse order. Tests keep the guard in an inner scope so that the
    // limit is gone before they read the file back or write it again.
    ~FileSizeLimit() {
        setrlimit(RLIMIT_FSIZE, &old_);
        std::signal(SIGXFSZ, oldHandler_);
    }
    bool ok() const { return ok_; }

private:
    // Limits as they were before the constructor, restored unchanged by the destructor.
    rlimit old_{};
    // Previous SIGXFSZ disposition returned by std::signal, put back last.
    void (*oldHandler_)(int) = nullptr;
    bool ok_ = false;
};

// What a table takes from a file: its first lines up to an empty one, the
// number of the empty line if there is one, and how many lines with text follow.
struct Taken {
    // Fields of each line read, at most as many as takeLines was asked for.
    Rows rows;
    // Line number of the empty line that stopped reading, counted from 1; 0 means no empty line
    // was met among the taken lines.
    qsizetype emptyLine = 0;
    // Records after the taken ones up to the last that has text; empty records at the end do not
    // count, empty ones between text lines do.
    qsizetype notLoaded = 0;
    // Decoded text the lines came from, kept so compareHead can check that the streamed head is
    // its prefix.
    QString text;
};

// Reads at most lines records with CsvReader::next; an empty record stops at once, records its
// line number and leaves notLoaded at 0. With linesBeyond of 0 or more, that count is taken as
// given, as readCsvHead reports it. With -1, the rest is walked with skip, and notLoaded becomes
// the index of the last non-empty record. Example: after the head come "x", "", "y", "" gives
// counts 1, 2, 3, 4 with notLoaded set at 1 and 3, so 3.
Taken takeLines(const QString& text, QChar separator, qsizetype lines, qsizetype linesBeyond) {
    Taken taken;
    taken.text = text;
    exchange::CsvReader reader(text, separator);
    QStringList fields;
    // The size test comes first so that && stops before next() takes one record beyond the head;
    // otherwise that record would be lost from the count below.
    while (taken.rows.size() < lines && reader.next(fields)) {
        if (fields.isEmpty()) {
            taken.emptyLine = reader.lineNumber();
            return taken;
        }
        taken.rows.append(fields);
    }
    // The streamed head has no text beyond its end to walk, so its count of further lines is
    // trusted.
    if (linesBeyond >= 0) {
        taken.notLoaded = linesBeyond;
        return taken;
    }
    qsizetype counted = 0;
    bool empty = false;
    while (reader.skip(empty)) {
        ++counted;
        if (!empty) taken.notLoaded = counted;
    }
    return taken;
}

// The whole file read and decoded at once, against the head read in pieces.
QString compareHead(const QString& path, QChar separator, qsizetype lines, qint64 chunk) {
    // The -1 makes the whole-file reading count the rest itself, giving the reference the streamed
    // count must match.
    const Taken whole = takeLines(exchange::decodeCsvText(readAll(path)), separator, lines, -1);
    // Reads only the first lines records of the file in pieces of chunk bytes, returning their
    // text and how many records follow.
    const exchange::CsvHead head = exchange::readCsvHead(path, separator, lines, chunk);
    const Taken streamed = takeLines(head.text, separator, lines, head.linesBeyond);
    const QString where =
        QStringLiteral(" (separator %1, %2 lines, pieces of %3)").arg(separator).arg(lines).arg(chunk);
    // Each check returns a message naming the separator, head size and piece size, so a failing
    // row says which combination broke; an empty string means every check passed.
    if (streamed.rows != whole.rows) return "other lines" + where;
    if (streamed.emptyLine != whole.emptyLine) return "other empty line" + where;
    // Counts are compared only when no empty line was met, because takeLines then returns before
    // counting anything.
    if (whole.emptyLine == 0 && streamed.notLoaded != whole.notLoaded)
        return QStringLiteral("%1 lines not loaded instead of %2")
                   .arg(streamed.notLoaded)
                   .arg(whole.notLoaded) +
               where;
    // The head must decode to exactly the first characters of the whole text, so reading in pieces
    // never decodes a character another way.
    if (!whole.text.startsWith(head.text)) return "the head is not the start of the text" + where;
    // When the file has fewer records than asked and no empty line, the head must hold all of the
    // text, trailing empty lines included.
    if (whole.emptyLine == 0 && whole.rows.size() < lines && head.text != whole.text)
        return "the head of a short file is not all of it" + where;
    return QString();
}

// Runs the English format through Translate before plat::formatS puts the value in, so
// expectations follow whatever language is loaded.
QString totalText(const char* format, const QString& value) {
    return plat::formatS(Translate(QString::fromLatin1(format)), value);
}

}  // namespace

// Qt Test runs each private slot as a test, feeding it every row of the matching _data slot, with
// init before and cleanup after each run.
class TestExchange : public QObject {
    Q_OBJECT

private slots:
    void init();
    void cleanup();

    // The pure file format.
    void csvQuote_data();
    void csvQuote();
    void parse_data();
    void parse();
    void lineNumbers();
    void decode_data();
    void decode();
    void fileBytes();
    void writeStoppedPartWay();
    void headAsWholeFile_data();
    void headAsWholeFile();
    void headOfFixtures();
    void headOfMixedInputs();

    // Opening the tables.
    void openFixture_data();
    void openFixture();
    void openClearsFirst();
    void openCancelled();
    void openMoreThan999Lines();
    void openExactly999Lines();
    void openEmptyLine_data();
    void openEmptyLine();
    void openUnreadable_data();
    void openUnreadable();
    void openRestIsCounted_data();
    void openRestIsCounted();
    void openDialogIsShared();

    // Saving the tables.
    void saveDialogIsShared();
    void saveWalk();
    void saveEmptyTable();
    void saveSampleValues();
    void saveReplacesExistingFile();
    void roundTrip_data();
    void roundTrip();
    void decimalCommaUnderCommaSeparator();
    void saveFailure_data();
    void saveFailure();
    void saveOntoReadOnlyFileAsUser();

    // The results file.
    void resultsFile_data();
    void resultsFile();
    void resultsFileTranslatedHeader();

    // The clipboard.
    void copyTopLeftOfRange();
    void copyEmptyCell();
    void copyWithoutCurrentCell();
    void pasteBlockIntoOneCell();
    void pasteEmptyClipboard();
    void pasteWithoutCurrentCell();
    void pasteDimensionRecomputesVolume_data();
    void pasteDimensionRecomputesVolume();
    void pasteVolumeKeepsPastedValue();
    void pasteNameRefreshesTotal();
    void pasteContainerRefreshesTotal();
    void keysDoWhatTheMenuDoes_data();
    void keysDoWhatTheMenuDoes();

    // The open and save dialogs.
    void dialogFilters_data();
    void dialogFilters();
    void defaultExtension_data();
    void defaultExtension();
    void anyFileListsFilesWithoutDot();
    void openDialogAnswers_data();
    void openDialogAnswers();

private:
    // The flag picks the loads table when true and the containers table when false; every helper
    // below takes it the same way.
    GridModel& table(bool loads) {
        return loads ? *part<GridModel>(*form, "loadsModel") : *part<GridModel>(*form, "containersModel");
    }
    QTableView* grid(bool loads) {
        return loads ? part<QTableView>(*form, "loadsTable") : part<QTableView>(*form, "containersTable");
    }
    // Sets io.nextOpenFiles before the command so that the open dialog the command asks for is
    // answered with path; openCancelled answers with an empty string instead.
    void open(bool loads, const QString& path) {
        io.nextOpenFiles = QStringList{path};
        loads ? form->openLoads() : form->openContainers();
    }
    // Same as open for the save dialog, then runs the command numbered as in runSave.
    void save(int command, const QString& path) {
        io.nextSaveFiles = QStringList{path};
        runSave(command);
    }
    // 7 saves the loads, 9 the containers, 10 the results; any other number runs nothing.
    // saveFailure_data names its rows after these numbers.
    void runSave(int command) {
        if (command == 7) form->saveLoads();
        if (command == 9) form->saveContainers();
        if (command == 10) form->saveResults();
    }
    // Rows written in the tables' first columns, the rest (the weight) empty.
    Rows padded(Rows rows, bool loads) {
        // Pads each expected row with empty strings to the table's width, so short rows compare
        // equal to what rowsOf returns for the whole row.
        const int columns = table(loads).columnCount();
        for (QStringList& row : rows)
            while (row.size() < columns) row << QString();
        return rows;
    }
    // Data rows count from 1 and GridModel::cell takes the column first, then the row.
    Rows rowsOf(bool loads, int count) {
        Rows rows;
        const GridModel& m = table(loads);
        for (int r = 1; r <= count; ++r) {
            QStringList cells;
            for (int c = 0; c < m.columnCount(); ++c) cells << m.cell(c, r);
            rows << cells;
        }
        return rows;
    }
    // firstRow counts from 1. Only the given cells are written; an empty row in rows leaves that
    // table row untouched, which saveWalk uses to keep a gap.
    void fill(bool loads, const Rows& rows, int firstRow = 1) {
        for (int i = 0; i < rows.size(); ++i)
            for (int c = 0; c < rows[i].size(); ++c) table(loads).setCell(c, firstRow + i, rows[i][c]);
    }
    // Checks through GridCells::kDataRows inclusive; a start past the last row gives true.
    bool emptyFrom(bool loads, int row) {
        const GridModel& m = table(loads);
        for (int r = row; r <= GridCells::kDataRows; ++r)
            for (int c = 0; c < m.columnCount(); ++c)
                if (!m.cell(c, r).isEmpty()) return false;
        return true;
    }
    // The status panel of a table's total is current when recomputing it
    // changes nothing.
    bool totalIsCurrent(bool loads) {
        // Panel 1 holds the loads total and panel 2 the containers total.
        const int panel = loads ? 1 : 2;
        const QString shown = form->statusText(panel);
        loads ? form->showTotalLoadVolume() : form->showTotalContainerVolume();
        const bool current = form->statusText(panel) == shown;
        // Puts the earlier text back so the check itself does not change what the next assertion
        // sees.
        form->setStatusText(panel, shown);
        return current;
    }
    // top and bottom count from 1 like the model helpers and become the view's 0-based rows;
    // columns are used as given.
    void selectRange(bool loads, int top, int left, int bottom, int right) {
        QTableView* g = grid(loads);
        const QModelIndex tl = g->model()->index(top - 1, left);
        const QModelIndex br = g->model()->index(bottom - 1, right);
        // The current cell is set to the range's bottom-right corner without touching the
        // selection, so copy and paste tests can show that the first cell of the selection is
        // used, not the current one.
        g->selectionModel()->setCurrentIndex(br, QItemSelectionModel::NoUpdate);
        g->selectionModel()->select(QItemSelection(tl, br), QItemSelectionModel::ClearAndSelect);
    }
    // Clears the selection as well as the current index, so no cell at all is available to copy or
    // paste.
    void noCurrentCell(bool loads) {
        grid(loads)->selectionModel()->clearSelection();
        grid(loads)->selectionModel()->setCurrentIndex(QModelIndex(), QItemSelectionModel::NoUpdate);
    }

    // Replaced and installed anew in init, so answers and messages never carry over between tests.
    plat::RecordingUserIO io;
    // Built in init and deleted in cleanup.
    MainWindow* form = nullptr;
    // One folder for the whole run, valid for all tests and emptied at the start of each.
    QTemporaryDir dir;
};

void TestExchange::init() {
    // io is reset and installed before the form is built, so anything the form asks for while
    // starting goes to this test's recorder.
    io = plat::RecordingUserIO();
    plat::setUserIO(&io);
    form = new StartedForm;
    // Messages from starting the form are dropped, so tests can require an empty list after their
    // own actions.
    io.messages.clear();
    QVERIFY(dir.isValid());
    // Each test starts in an empty folder.
    for (const QFileInfo& fi : QDir(dir.path()).entryInfoList(QDir::AllEntries | QDir::NoDotAndDotDot)) {
        if (fi.isDir())
            QDir(fi.filePath()).removeRecursively();
        else
            QFile::remove(fi.filePath());
    }
}

void TestExchange::cleanup() {
    // The form goes before the user IO is unset, and ResetLanguage undoes a language loaded by
    // resultsFileTranslatedHeader so the next test sees the default texts.
    delete form;
    form = nullptr;
    plat::setUserIO(nullptr);
    ResetLanguage();
}

// ---- the pure file format ----

void TestExchange::csvQuote_data() {
    // A field is quoted only when it holds the current separator, a quote, CR or LF; quotes inside
    // are doubled, and blanks, tabs and non-ASCII text stay bare. Example: "6,525" is quoted under
    // a comma but written bare under a semicolon.
    QTest::addColumn<QString>("field");
    QTest::addColumn<QChar>("separator");
    QTest::addColumn<QString>("expected");
    const QChar comma = QLatin1Char(','), semicolon = QLatin1Char(';');
    QTest::newRow("plain") << "BLOCK-01" << comma << "BLOCK-01";
    QTest::newRow("empty") << "" << comma << "";
    QTest::newRow("separator") << "6,525" << comma << "\"6,525\"";
    QTest::newRow("other separator") << "6,525" << semicolon << "6,525";
    QTest::newRow("semicolon") << "a;b" << semicolon << "\"a;b\"";
    QTest::newRow("quote") << "Say \"hi\"" << comma << "\"Say \"\"hi\"\"\"";
    QTest::newRow("only quote") << "\"" << comma << "\"\"\"\"";
    QTest::newRow("LF") << "a\nb" << comma << "\"a\nb\"";
    QTest::newRow("CR") << "a\rb" << comma << "\"a\rb\"";
    QTest::newRow("CR LF") << "a\r\nb" << semicolon << "\"a\r\nb\"";
    QTest::newRow("blanks and tab") << " a\tb " << comma << " a\tb ";
    QTest::newRow("non-ASCII") << QString::fromUtf8("Ölçü 日本") << comma << QString::fromUtf8("Ölçü 日本");
}

void TestExchange::csvQuote() {
    QFETCH(QString, field);
    QFETCH(QChar, separator);
    QFETCH(QString, expected);
    QCOMPARE(CsvQuote(field, separator), expected);
}

void TestExchange::parse_data() {
    // The rows fix the reader's rules: one separator at the end of a line adds no field, but two
    // add one empty field; an empty line gives a record with no fields, while a lone separator
    // gives one empty field. A quote opens a quoted field only at a field's start; text after a
    // closing quote keeps the whole field as written, and a quote never closed makes the field
    // plain text, split at separators and line ends as usual.
    QTest::addColumn<QString>("text");
    QTest::addColumn<QChar>("separator");
    QTest::addColumn<Rows>("expected");
    const QChar comma = QLatin1Char(','), semicolon = QLatin1Char(';');
    QTest::newRow("nothing") << "" << comma << Rows{};
    QTest::newRow("one field") << "a" << comma << Rows{{"a"}};
    QTest::newRow("fields") << "a,b,c\r\n" << comma << Rows{{"a", "b", "c"}};
    QTest::newRow("other separator") << "a,b;c" << semicolon << Rows{{"a,b", "c"}};
    QTest::newRow("trailing separator") << "a,b,\r\n" << comma << Rows{{"a", "b"}};
    QTest::newRow("trailing separators") << "a,," << comma << Rows{{"a", ""}};
    QTest::newRow("only separator") << ",\n" << comma << Rows{{""}};
    QTest::newRow("empty inner fields") << ",a,,b" << comma << Rows{{"", "a", "", "b"}};
    QTest::newRow("blanks kept") << " a , b " << comma << Rows{{" a ", " b "}};
    QTest::newRow("LF") << "a\nb\n" << comma << Rows{{"a"}, {"b"}};
    QTest::newRow("CR") << "a\rb\r" << comma << Rows{{"a"}, {"b"}};
    QTest::newRow("mixed, no final break") << "a\r\nb\nc\rd" << comma << Rows{{"a"}, {"b"}, {"c"}, {"d"}};
    QTest::newRow("empty last line") << "a\r\n\r\n" << comma << Rows{{"a"}, {}};
    QTest::newRow("empty middle line") << "a\n\nb" << comma << Rows{{"a"}, {}, {"b"}};
    QTest::newRow("quoted separator") << "\"a,b\",c" << comma << Rows{{"a,b", "c"}};
    QTest::newRow("doubled quotes") << "\"Say \"\"hi\"\"\",1" << comma << Rows{{"Say \"hi\"", "1"}};
    QTest::newRow("quoted empty") << "\"\"" << comma << Rows{{""}};
    QTest::newRow("quoted empty, trailing") << "a,\"\"" << comma << Rows{{"a", ""}};
    QTest::newRow("quoted LF") << "\"a\nb\",c\r\nd" << comma << Rows{{"a\nb", "c"}, {"d"}};
    QTest::newRow("quoted CR LF") << "\"a\r\nb\"\r\n" << comma << Rows{{"a\r\nb"}};
    QTest::newRow("quoted CR") << "x,\"a\rb\"" << comma << Rows{{"x", "a\rb"}};
    QTest::newRow("quoted empty lines") << "\"\r\n\r\n\"" << comma << Rows{{"\r\n\r\n"}};
    QTest::newRow("quote in unquoted field") << "x\"y,\"z" << comma << Rows{{"x\"y", "\"z"}};
    QTest::newRow("text after closing quote") << "\"ab\"cd,e" << comma << Rows{{"\"ab\"cd", "e"}};
    QTest::newRow("never closed") << "\"ab,c\nd" << comma << Rows{{"\"ab", "c"}, {"d"}};
    QTest::newRow("closed on a later line") << "\"ab,c\nd\",e" << comma << Rows{{"ab,c\nd", "e"}};
    QTest::newRow("quoted other separator") << "\"a,b\";\"c;d\"" << semicolon << Rows{{"a,b", "c;d"}};
    QTest::newRow("quoted trailing separator") << "\"a\",\r\nb" << comma << Rows{{"a"}, {"b"}};
    QTest::newRow("seven fields") << "1,2,3,4,5,6,7" << comma << Rows{{"1", "2", "3", "4", "5", "6", "7"}};
}

void TestExchange::parse() {
    QFETCH(QString, text);
    QFETCH(QChar, separator);
    QFETCH(Rows, expected);
    // parseCsv gives every record; the skip walk below must agree with it on the number of records
    // and on which are empty.
    QCOMPARE(exchange::parseCsv(text, separator), expected);
    // Passing over the lines without their fields sees the same lines.
    exchange::CsvReader reader(text, separator);
    bool empty = false;
    qsizetype i = 0;
    // skip reports only whether a record is empty, and it must yield exactly as many records as
    // parseCsv.
    while (reader.skip(empty)) {
        QVERIFY(i < expected.size());
        QCOMPARE(empty, expected[i++].isEmpty());
    }
    QCOMPARE(i, expected.size());
}

void TestExchange::lineNumbers() {
    // Lines 1, 2-4 (two quoted line breaks), 5, then the empty line 6.
    exchange::CsvReader reader(QStringLiteral("a\r\n\"b\r\nc\nd\",e\rf\n\ng"), QLatin1Char(','));
    QStringList fields;
    QList<qsizetype> starts;
    while (reader.next(fields)) starts << reader.lineNumber();
    QCOMPARE(starts, (QList<qsizetype>{1, 2, 5, 6, 7}));
    exchange::CsvReader skipper(QStringLiteral("a\r\n\"b\r\nc\nd\",e\rf\n\ng"), QLatin1Char(','));
    bool empty = false;
    starts.clear();
    while (skipper.skip(empty)) starts << skipper.lineNumber();
    QCOMPARE(starts, (QList<qsizetype>{1, 2, 5, 6, 7}));
}

void TestExchange::decode_data() {
    // A BOM picks UTF-8, UTF-16 LE or UTF-16 BE and is dropped from the result; without one, valid
    // UTF-8 is taken as UTF-8 and anything else as Windows-1252, as the expected texts show.
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<QString>("expected");
    QTest::newRow("UTF-8") << QByteArray("a\xc3\xa7") << QString::fromUtf8("aç");
    QTest::newRow("UTF-8 with BOM") << QByteArray(
                                           "\xef\xbb\xbf"
                                           "a\xc3\xa7")
                                    << QString::fromUtf8("aç");
    QTest::newRow("UTF-16 LE") << QByteArray(
                                      "\xff\xfe"
                                      "a\x00\x1f\x01",
                                      6)
                               << QString::fromUtf8("ağ");
    QTest::newRow("UTF-16 BE") << QByteArray(
                                      "\xfe\xff\x00"
                                      "a\x01\x1f",
                                      6)
                               << QString::fromUtf8("ağ");
    QTest::newRow("Windows-1252") << QByteArray("Caf\xe9 \x80\x99") << QString::fromUtf8("Café €™");
    QTest::newRow("empty") << QByteArray() << QString();
}

void TestExchange::decode() {
    QFETCH(QByteArray, bytes);
    QFETCH(QString, expected);
    QCOMPARE(exchange::decodeCsvText(bytes), expected);
}

void TestExchange::fileBytes() {
    // Every line, the last one included, ends with CR LF and is encoded as UTF-8 without a BOM; no
    // lines give no bytes, and one empty line gives just CR LF.
    QCOMPARE(exchange::csvFileBytes({}), QByteArray());
    QCOMPARE(exchange::csvFileBytes({QString()}), QByteArray("\r\n"));
    QCOMPARE(exchange::csvFileBytes({QStringLiteral("a,b"), QString::fromUtf8("ç")}),
             QByteArray("a,b\r\n\xc3\xa7\r\n"));
    // csvLine quotes each field by the CsvQuote rules and joins them with the separator; the empty
    // field stays empty between two separators.
    QCOMPARE(exchange::csvLine({"a,b", "", "c\"", "d"}, QLatin1Char(',')),
             QStringLiteral("\"a,b\",,\"c\"\"\",d"));
}

// A write that fails after the first bytes, small enough to sit in a write
// buffer until the file is committed: the old content must stay.
void TestExchange::writeStoppedPartWay() {
    const QString path = dir.filePath("target.csv");
    QVERIFY(writeAll(path, "old\r\n"));
    bool ok = true;
    QString reason;
    {
        // The limit of 100 bytes holds only inside this block, well below the 1000 bytes written,
        // so the write fails part-way.
        FileSizeLimit limit(100);
        QVERIFY(limit.ok());
        ok = plat::writeFileAtomically(path, QByteArray(1000, 'x'), reason);
    }
    QVERIFY(!ok);
    QCOMPARE(reason, QStringLiteral("File too large"));
    QCOMPARE(readAll(path), QByteArray("old\r\n"));
    // Hidden entries are listed too, so a leftover file next to the target would show up whatever
    // its name.
    QCOMPARE(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden), QStringList{"target.csv"});

    // Once the limit has been lifted, the same write succeeds, so the failure above came from the
    // limit alone.
    QVERIFY(plat::writeFileAtomically(path, QByteArray(1000, 'x'), reason));
    QCOMPARE(readAll(path), QByteArray(1000, 'x'));
}

// ---- the head of a file, read in pieces ----

void TestExchange::headAsWholeFile_data() {
    // Each row gives the file's bytes, the separator and the head size in records. Rows put the
    // decisive byte or break where a piece-wise reader could go wrong: a byte that is not UTF-8
    // only after the head, so the head must still be decoded as the whole file is; a character cut
    // off at the end; an odd last byte in UTF-16; quoted line breaks across the head's end; quotes
    // never closed or closed far behind; and empty lines in, at the end of, or after the head.
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<QChar>("separator");
    QTest::addColumn<int>("lines");
    const QChar comma = QLatin1Char(','), eAcute = QChar(0xE9);
    const QByteArray bom = "\xEF\xBB\xBF";
    QTest::newRow("UTF-8") << QByteArray("a\xc3\xa7,1\r\nb,\xe2\x82\xac\r\nc,3\r\n") << comma << 2;
    QTest::newRow("UTF-8 with BOM") << bom + "a\xc3\xa7,1\r\nb\r\nc\r\n" << comma << 1;
    QTest::newRow("only a BOM") << bom << comma << 2;
    QTest::newRow("empty file") << QByteArray() << comma << 2;
    QTest::newRow("ANSI") << QByteArray("Caf\xe9,1\r\nb\x80\r\nc\r\n") << comma << 1;
    QTest::newRow("not UTF-8 only after the head")
        << QByteArray("\xc3\xa7,1\r\nb\r\nc\xe9\r\nd\r\n") << comma << 2;
    QTest::newRow("BOM, not UTF-8 only after the head")
        << bom + "\xc3\xa7\r\nb\r\nc\xe9\xc3\r\nd\xed\xa0\x80\r\n"
        << comma << 1;
    QTest::newRow("cut-off character at the end") << QByteArray("a\r\nb\r\nc\xe2\x82") << comma << 1;
    QTest::newRow("UTF-16 LE, odd last byte") << QByteArray(
                                                     "\xff\xfe"
                                                     "a\0\r\0\n\0b\0\r\0c\0\n\0d",
                                                     17)
                                              << comma << 1;
    QTest::newRow("UTF-16 BE") << QByteArray("\xfe\xff\0a\0,\0\r\0\n\x01\x1f\0\n\0\n\0x", 18) << comma << 1;
    QTest::newRow("CR LF after the head") << QByteArray("a\r\nb\r\n\r\nc") << comma << 1;
    QTest::newRow("empty lines at the end") << QByteArray("a\r\nb\r\nc\r\n\r\n\n\r") << comma << 1;
    QTest::newRow("empty lines between the rest") << QByteArray("a\nb\n\n\nc\n\n") << comma << 1;
    QTest::newRow("empty line in the head") << QByteArray("a\r\n\r\nb\r\nc") << comma << 3;
    QTest::newRow("empty line ends the head") << QByteArray("a\r\nb\r\n\r\nc") << comma << 3;
    QTest::newRow("quoted line breaks across the head's end")
        << QByteArray("\"a\r\nb\",1\r\nc\r\n\"d\r\n\r\ne\"\r\nf") << comma << 2;
    QTest::newRow("quote in the head never closed") << QByteArray("x\r\n\"ab,c\r\nd\r\ne\r\n") << comma << 2;
    QTest::newRow("quote in the head closed far behind")
        << QByteArray("x\r\n\"ab,c\r\nd\r\ne\r\n\r\nf\",g\r\nh") << comma << 2;
    QTest::newRow("quote closed by text") << QByteArray("\"a\nb\"c\nd\n\"\"\"\n\"") << comma << 1;
    QTest::newRow("quote runs at field starts")
        << QByteArray("\"a\n,\"\"\"x\n,\"\"\n\"\"\"\",\"\n\"\n") << comma << 1;
    QTest::newRow("empty line after a quoted break") << QByteArray("a\r\n\"b\r\nc\"\r\n\r\nd") << comma << 5;
    QTest::newRow("separator only") << QByteArray(",\n,,\n\n,") << comma << 1;
    QTest::newRow("separator not ASCII, UTF-8") << QByteArray(
                                                       "a\xc3\xa9"
                                                       "b\r\n\"c\xc3\xa9\"\xc3\xa9\r\nd\r\n")
                                                << eAcute << 1;
    QTest::newRow("separator not ASCII, ANSI late") << QByteArray(
                                                           "a\xc3\xa9"
                                                           "b\r\n\"c\xe9\"\xe9\r\nd\r\n\xe9\r\n")
                                                    << eAcute << 1;
    // The 999 lines of a table, the one byte that is not UTF-8 far behind
    // them, past the first pieces.
    QByteArray big;
    // Each record is 14 to 18 bytes and spans two physical lines through its quoted CR LF, so 1200
    // records make about 20 KB, of which 999 fill the head and 201 remain.
    for (int i = 1; i <= 1200; ++i) big += "L\xc3\xa7" + QByteArray::number(i) + ",\"1\r\n2\",3\r\n";
    QTest::newRow("999 lines, UTF-8") << big << comma << 999;
    // The extra byte comes after the last line end, far beyond the head and beyond the first 64 KB
    // piece's worth of records.
    QTest::newRow("999 lines, ANSI byte at the end") << big + "\xe9" << comma << 999;
}

// The head read in pieces gives exactly what the whole file gives, with
// pieces cut anywhere: inside CR LF, inside a UTF-8 character or a UTF-16 unit.
void TestExchange::headAsWholeFile() {
    QFETCH(QByteArray, bytes);
    QFETCH(QChar, separator);
    QFETCH(int, lines);
    const QString path = dir.filePath("head.csv");
    QVERIFY(writeAll(path, bytes));
    // The 64 KB piece reads the short rows in one go, while pieces of 1 to 13 bytes cut through CR
    // LF pairs and multi-byte characters.
    for (const qint64 chunk : {1, 2, 3, 4, 5, 7, 13, 64 * 1024}) {
        // Files over 10000 bytes, such as the 1200-record rows, are read only in pieces of 7 bytes
        // or more.
        if (bytes.size() > 10000 && chunk < 7) continue;
        const QString difference = compareHead(path, separator, lines, chunk);
        QVERIFY2(difference.isEmpty(), qPrintable(difference));
    }
}

void TestExchange::headOfFixtures() {
    // Every CSV fixture is read with both separators, heads of 1, 2 and 999 records and pieces of
    // 1, 3 and 64 KB: 18 comparisons per file.
    const QFileInfoList files = QDir(kData).entryInfoList({"*.csv"}, QDir::Files);
    // Requiring at least 10 files makes a wrong or empty fixture folder fail instead of passing
    // with nothing checked.
    QVERIFY(files.size() >= 10);
    for (const QFileInfo& file : files) {
        for (const QChar separator : {QLatin1Char(','), QLatin1Char(';')}) {
            for (const int lines : {1, 2, 999}) {
                for (const qint64 chunk : {1, 3, 64 * 1024}) {
                    const QString difference = compareHead(file.filePath(), separator, lines, chunk);
                    QVERIFY2(difference.isEmpty(), qPrintable(file.fileName() + ": " + difference));
                }
            }
        }
    }
}

// Many short files made of the characters that matter, in every encoding
// the reading chooses between.
void TestExchange::headOfMixedInputs() {
    // Pieces are joined at random; some joins form valid UTF-8, others leave stray or cut-off
    // bytes, BOMs inside the text, quotes and every kind of line end.
    const QList<QByteArray> pieces = {"a",
                                      "\xc3\xa9",
                                      "\xe9",
                                      "\xe2\x82\xac",
                                      ",",
                                      ";",
                                      "\"",
                                      "\"\"",
                                      "\r",
                                      "\n",
                                      "\r\n",
                                      "\x80",
                                      "\xef\xbb\xbf",
                                      "\xc3",
                                      "\xed\xa0\x80",
                                      "\xf0\x9f\x98\x80"};
    const QList<QChar> separators = {QLatin1Char(','), QLatin1Char(';'), QChar(0xE9), QChar(0x20AC)};
    // A fixed seed makes every run build the same 1500 files, so a failure can be repeated.
    QRandomGenerator random(20261217);
    const QString path = dir.filePath("mixed.csv");
    for (int round = 0; round < 1500; ++round) {
        QByteArray bytes;
        // start picks the form of the file: 1 adds a UTF-8 BOM, 4 and 5 turn the text into UTF-16
        // LE and BE with their BOMs, and 0, 2 and 3 leave the bytes as they are.
        const int start = random.bounded(6);
        if (start == 1) bytes = "\xEF\xBB\xBF";
        // bounded excludes its upper end, so each file has 1 to 23 pieces.
        const int count = random.bounded(1, 24);
        for (int i = 0; i < count; ++i) bytes += pieces[random.bounded(int(pieces.size()))];
        if (start >= 4) {
            // UTF-16 of what the pieces give as text, now and then with an odd last byte.
            const QString text = QString::fromUtf8(bytes);
            QByteArray units = start == 4 ? QByteArray("\xff\xfe") : QByteArray("\xfe\xff");
            for (const QChar c : text) {
                // Each UTF-16 unit is split into its high and low byte; LE writes the low byte
                // first. Characters outside the basic plane are already two units here.
                const char hi = char(c.unicode() >> 8), lo = char(c.unicode() & 0xFF);
                units.append(start == 4 ? lo : hi).append(start == 4 ? hi : lo);
            }
            // About one file in three gets one extra byte, leaving half a unit at the end.
            if (random.bounded(3) == 0) units += 'x';
            bytes = units;
        }
        QVERIFY(writeAll(path, bytes));
        const QChar separator = separators[random.bounded(int(separators.size()))];
        // Heads of 1 to 4 records and pieces of 1 to 8 bytes.
        const int lines = random.bounded(1, 5);
        const qint64 chunk = random.bounded(1, 9);
        // A few lines in the head, then the whole file as the head.
        for (const int head : {lines, 1000}) {
            const QString difference = compareHead(path, separator, head, chunk);
            // The failure shows the file as hex so that the case can be rebuilt.
            QVERIFY2(difference.isEmpty(), qPrintable(difference + " in " + bytes.toHex(' ')));
        }
    }
}

// ---- opening ----

void TestExchange::openFixture_data() {
    // expected holds the rows as read; padded widens them to the table, so fixtures with fewer
    // fields than columns leave the rest empty.
    QTest::addColumn<QString>("file");
    QTest::addColumn<QChar>("separator");
    QTest::addColumn<bool>("loads");
    QTest::addColumn<Rows>("expected");
    const QChar comma = QLatin1Char(','), semicolon = QLatin1Char(';');
    const Rows abc = {{"a", "1", "2", "3", "4"}, {"b", "5", "6", "7", "8"}, {"c", "9", "10", "11", "12"}};
    QTest::newRow("UTF-8") << "loads-utf8.csv" << comma << true
                           << Rows{{QString::fromUtf8("Kutu-ç"), "100", "200", "50", "1"},
                                   {"Box \"2\"", "10", "20", "30", "0.006"}};
    QTest::newRow("UTF-8 with BOM") << "loads-utf8-bom.csv" << comma << true
                                    << Rows{{QString::fromUtf8("Ölçü"), "1", "2", "3", "0.000006"},
                                            {QString::fromUtf8("Zürich €"), "4", "5", "6", "0.00012"}};
    const Rows utf16 = {{QString::fromUtf8("Ağ €"), "1", "2", "3", "4"}, {"B", "5", "", "", ""}};
    QTest::newRow("UTF-16 LE") << "loads-utf16le.csv" << comma << true << utf16;
    QTest::newRow("UTF-16 BE") << "loads-utf16be.csv" << comma << true << utf16;
    QTest::newRow("Windows-1252") << "loads-cp1252.csv" << comma << true
                                  << Rows{{QString::fromUtf8("Café €"), "10", "20", "30", "0.006"},
                                          {QString::fromUtf8("Naïve™"), "1", "1", "1", "0.000001"}};
    QTest::newRow("LF") << "lineends-lf.csv" << comma << true << abc;
    QTest::newRow("CR") << "lineends-cr.csv" << comma << true << abc;
    QTest::newRow("mixed line ends") << "lineends-mixed.csv" << comma << true
                                     << abc + Rows{{"d", "13", "14", "15", "16"}};
    QTest::newRow("semicolon") << "containers-semicolon.csv" << semicolon << false
                               << Rows{{"C1", "10,5", "4"}, {"C2", "7", "3"}};
    // With a comma separator a semicolon file is split only at its commas, so "10,5" breaks the
    // first line in two and the semicolons stay in the text.
    QTest::newRow("semicolon file, comma separator")
        << "containers-semicolon.csv" << comma << false << Rows{{"C1;10", "5;4", ""}, {"C2;7;3", "", ""}};
    QTest::newRow("quoted, comma") << "loads-quoted.csv" << comma << true
                                   << Rows{{"Box, big", "100", "200", "50", "1"},
                                           {"Say \"hi\"", "1", "2", "3", "4"},
                                           {"two\r\nlines", "5", "6\n7", "8", "9"},
                                           {"", "1", "2", "3", "4"},
                                           {"\"ab\"cd", "1", "2", "3", "4"},
                                           {"x\"y", "1", "2", "3", "4"},
                                           {"a;b", "1", "2", "3", "4"}};
    QTest::newRow("quoted, semicolon") << "loads-quoted-semicolon.csv" << semicolon << true
                                       << Rows{{QString::fromUtf8("Kiste; groß"), "100", "2,5", "50", "1"},
                                               {"Sag \"hallo\"", "1", "2", "3", "4"},
                                               {"zwei\nZeilen", "5", "6", "7", "8"}};
    QTest::newRow("container fields") << "containers-fields.csv" << comma
                                      << false
                                      // The fourth field is the weight limit; fields past it are ignored.
                                      << Rows{{"Only name", "", ""},
                                              {"C2", "7", ""},
                                              {"C3", "8", "2", "extra"},
                                              {"C4", "9", "3"},
                                              {"", "", ""}};
    QTest::newRow("load fields") << "loads-fields.csv" << comma
                                 << true
                                 // The sixth field is the weight; fields past it are ignored.
                                 << Rows{{"L1", "1", "2", "3", "4", "5"},
                                         {"L2", "1", "2", "3", ""},
                                         {"L3", "1", "2", "", ""},
                                         {"L4", "", "", "", ""}};
}

void TestExchange::openFixture() {
    QFETCH(QString, file);
    QFETCH(QChar, separator);
    QFETCH(bool, loads);
    QFETCH(Rows, expected);
    // The separator the file is read with is set through SeparatorGuard on the form's format
    // settings.
    SeparatorGuard guard(form->context().formatSettings, separator);
    // Opening fills cells without emitting cellEdited; the spy proves it.
    QSignalSpy edits(&table(loads), &GridModel::cellEdited);
    open(loads, kData + file);
    QCOMPARE(rowsOf(loads, int(expected.size())), padded(expected, loads));
    QVERIFY(emptyFrom(loads, int(expected.size()) + 1));
    QVERIFY(io.messages.isEmpty());
    // After opening, the table's total on the status panel already matches the loaded cells.
    QVERIFY(totalIsCurrent(loads));
    QCOMPARE(edits.count(), 0);
}

void TestExchange::openClearsFirst() {
    SeparatorGuard guard(form->context().formatSettings, QLatin1Char(','));
    // Rows at 7 lie beyond the three lines of the file, so they can be cleared only by clearing
    // the whole table before loading.
    fill(true, {{"old", "1", "1", "1", "0.000001"}}, 7);
    fill(false, {{"box", "1", "1"}}, 7);
    open(true, kData + "lineends-lf.csv");
    QCOMPARE(part<GridModel>(*form, "loadsModel")->cell(0, 1), QStringLiteral("a"));
    QVERIFY(emptyFrom(true, 4));
    QCOMPARE(part<GridModel>(*form, "containersModel")->cell(0, 7),
             QStringLiteral("box"));  // the other table is not touched
}

void TestExchange::openCancelled() {
    // An empty answer cancels the dialog: one request is made, and table, status text and messages
    // stay as they were.
    fill(true, {{"keep", "1", "2", "3", "4"}});
    form->setStatusText(1, QStringLiteral("unchanged"));
    io.nextOpenFiles = QStringList{QString()};
    form->openLoads();
    QCOMPARE(io.openRequests.size(), 1);
    QCOMPARE(part<GridModel>(*form, "loadsModel")->cell(0, 1), QStringLiteral("keep"));
    QCOMPARE(form->statusText(1), QStringLiteral("unchanged"));
    QVERIFY(io.messages.isEmpty());
}

void TestExchange::openMoreThan999Lines() {
    SeparatorGuard guard(form->context().formatSettings, QLatin1Char(','));
    // The file has 1003 lines; the first 999 fill the table and the 4 left over are reported once,
    // as a warning.
    open(true, kData + "loads-1003.csv");
    QCOMPARE(part<GridModel>(*form, "loadsModel")->cell(0, 1), QStringLiteral("L0001"));
    QCOMPARE(part<GridModel>(*form, "loadsModel")->cell(4, 999), QStringLiteral("999"));
    QCOMPARE(part<GridModel>(*form, "loadsModel")->cell(0, 999), QStringLiteral("L0999"));
    QCOMPARE(io.messages.size(), 1);
    QCOMPARE(io.messages[0].text,
             QStringLiteral("The file has more lines than the table has rows. Lines not loaded: 4"));
    QCOMPARE(io.messages[0].caption, QStringLiteral("WARNING"));
    QCOMPARE(io.messages[0].icon, plat::MsgIcon::Warning);
    // 1 + 2 + ... + 999
    QCOMPARE(form->statusText(1), totalText("Total Load Volume: %s", QStringLiteral("499500")));
}

void TestExchange::openExactly999Lines() {
    SeparatorGuard guard(form->context().formatSettings, QLatin1Char(';'));
    QByteArray bytes;
    // 999 lines end with LF only and fill the table exactly, so no warning is given. Each row adds
    // 1 to the container total, which makes 999.
    for (int i = 1; i <= 999; ++i) bytes += "C" + QByteArray::number(i) + ";1;1\n";
    const QString path = dir.filePath("999.csv");
    QVERIFY(writeAll(path, bytes));
    open(false, path);
    QCOMPARE(part<GridModel>(*form, "containersModel")->cell(0, 999), QStringLiteral("C999"));
    QVERIFY(io.messages.isEmpty());
    QCOMPARE(form->statusText(2), totalText("Total Container Volume: %s", QStringLiteral("999")));
}

void TestExchange::openEmptyLine_data() {
    QTest::addColumn<QString>("file");
    QTest::addColumn<Rows>("expected");
    QTest::addColumn<int>("line");
    QTest::newRow("plain lines") << "loads-empty-line.csv"
                                 << Rows{{"a", "1", "2", "3", "4"},
                                         {"b", "5", "6", "7", "8"},
                                         {"c", "9", "10", "11", "12"}}
                                 << 4;
    QTest::newRow("after a quoted line break")
        << "loads-empty-line-after-quoted.csv"
        << Rows{{"a", "1", "2", "3", "4"}, {"multi\r\nline", "5", "6", "7", "8"}} << 4;
}

void TestExchange::openEmptyLine() {
    QFETCH(QString, file);
    QFETCH(Rows, expected);
    QFETCH(int, line);
    SeparatorGuard guard(form->context().formatSettings, QLatin1Char(','));
    open(true, kData + file);
    QCOMPARE(rowsOf(true, int(expected.size())), padded(expected, true));
    QVERIFY(emptyFrom(true, int(expected.size()) + 1));  // the rest of the file is not read
    QCOMPARE(io.messages.size(), 1);
    QCOMPARE(io.messages[0].text,
             QStringLiteral("Line %1 of the file is empty. Reading stopped there.").arg(line));
    QCOMPARE(io.messages[0].icon, plat::MsgIcon::Error);
    // The reading ends before the total is refreshed: it still shows the cleared table.
    QCOMPARE(form->statusText(1), totalText("Total Load Volume: %s", QStringLiteral("0")));
}

void TestExchange::openUnreadable_data() {
    QTest::addColumn<QString>("kind");
    QTest::addColumn<QString>("reason");
    QTest::newRow("missing") << "missing"
                             << "No such file or directory";
    QTest::newRow("folder") << "folder"
                            << "Is a directory";
    QTest::newRow("FIFO without a writer") << "fifo"
                                           << "It is not a regular file";
    QTest::newRow("endless device") << "/dev/zero"
                                    << "It is not a regular file";
}

// A file that cannot be read is refused with its reason before the table is
// cleared; nothing waits for a writer or reads without end.
void TestExchange::openUnreadable() {
    QFETCH(QString, kind);
    QFETCH(QString, reason);
    // Each kind becomes a path in the folder except device paths, which start with "/" and are
    // used as they are.
    QString path = dir.filePath(kind + ".csv");
    if (kind == "folder") QVERIFY(QDir(dir.path()).mkdir(kind + ".csv"));
    // A FIFO with no writer is made, which an ordinary open for reading would wait on.
    if (kind == "fifo") QCOMPARE(::mkfifo(QFile::encodeName(path).constData(), 0600), 0);
    if (kind.startsWith('/')) {
        if (!QFileInfo::exists(kind)) QSKIP("the device is not available");
        path = kind;
    }
    fill(true, {{"old", "100", "100", "100", "1"}});
    // The total is shown before opening so the test can check that the refusal leaves it as it
    // was.
    form->showTotalLoadVolume();
    const QString total = form->statusText(1);
    open(true, path);
    QCOMPARE(rowsOf(true, 1), padded((Rows{{"old", "100", "100", "100", "1"}}), true));
    QVERIFY(emptyFrom(true, 2));
    QCOMPARE(form->statusText(1), total);
    QCOMPARE(io.messages.size(), 1);
    // The message holds the path in quotes and the reason, with a full stop after each.
    QCOMPARE(io.messages[0].text, "Cannot open file \"" + path + "\". " + reason + ".");
    QCOMPARE(io.messages[0].icon, plat::MsgIcon::Error);
}

void TestExchange::openRestIsCounted_data() {
    QTest::addColumn<int>("lines");        // lines with text
    QTest::addColumn<QByteArray>("tail");  // after the last of them
    QTest::addColumn<QByteArray>("rest");  // between line 999 and the tail's lines
    QTest::addColumn<int>("notLoaded");
    QTest::newRow("999 lines, then empty lines") << 999 << QByteArray("\r\n\r\n\n") << QByteArray() << 0;
    QTest::newRow("1003 lines, then empty lines") << 1003 << QByteArray("\r\n\r\n") << QByteArray() << 4;
    QTest::newRow("empty lines between the rest count")
        << 1001 << QByteArray("\n") << QByteArray("\n\n") << 4;
    QTest::newRow("quoted line breaks in the rest")
        << 1000 << QByteArray() << QByteArray("\"a\r\n\r\nb\",1\r\n") << 2;
}

// Lines beyond the table are counted, as far as the last line with text.
void TestExchange::openRestIsCounted() {
    QFETCH(int, lines);
    QFETCH(QByteArray, tail);
    QFETCH(QByteArray, rest);
    QFETCH(int, notLoaded);
    SeparatorGuard guard(form->context().formatSettings, QLatin1Char(','));
    QByteArray bytes;
    for (int i = 1; i <= lines; ++i) {
        bytes += "L" + QByteArray::number(i) + ",1,1,1,1\r\n";
        if (i == 999) bytes += rest;
    }
    bytes += tail;
    const QString path = dir.filePath("rest.csv");
    QVERIFY(writeAll(path, bytes));
    open(true, path);
    QCOMPARE(part<GridModel>(*form, "loadsModel")->cell(0, 999), QStringLiteral("L999"));
    if (notLoaded == 0) {
        QVERIFY(io.messages.isEmpty());
    } else {
        QCOMPARE(io.messages.size(), 1);
        QCOMPARE(io.messages[0].text,
                 QStringLiteral("The file has more lines than the table has rows. Lines not loaded: %1")
                     .arg(notLoaded));
    }
}

void TestExchange::openDialogIsShared() {
    SeparatorGuard guard(form->context().formatSettings, QLatin1Char(','));
    const QString first = kData + "lineends-lf.csv";
    open(true, first);
    // The dialog state keeps the file chosen by the last open command.
    QCOMPARE(form->fileDialogs().openFile, first);
    io.nextOpenFiles = QStringList{QString()};
    // Cancelling with an empty answer still records the request that the loop below checks.
    form->openContainers();  // the container command starts where the load command ended
    QCOMPARE(io.openRequests.size(), 2);
    for (const plat::FileDialogRequest& r : io.openRequests) {
        // Every open request uses the shared open filter, the csv default extension and no
        // overwrite prompt.
        QCOMPARE(r.filter, form->fileDialogs().openFilter);
        QCOMPARE(r.defaultExtension, QStringLiteral("csv"));
        QVERIFY(!r.confirmOverwrite);
    }
    QCOMPARE(io.openRequests[0].initialFile, QString());
    QCOMPARE(io.openRequests[1].initialFile, first);
    QCOMPARE(form->fileDialogs().openFilter, QStringLiteral("CSV File (*.csv)|*.csv|Any File (*.*)|*.*"));
    QVERIFY(io.saveRequests.isEmpty());
}

// ---- saving ----

void TestExchange::saveDialogIsShared() {
    // Each save command's dialog starts at the file chosen by the previous one, whichever table it
    // saved; the first starts with no file.
    const QString a = dir.filePath("a.csv"), b = dir.filePath("b.csv"), c = dir.filePath("c.csv");
    save(7, a);
    save(9, b);
    save(10, c);
    io.nextSaveFiles = QStringList{QString()};
    form->saveLoads();
    QCOMPARE(io.saveRequests.size(), 4);
    const QStringList initial = {QString(), a, b, c};
    for (int i = 0; i < 4; ++i) {
        QCOMPARE(io.saveRequests[i].filter, form->fileDialogs().saveFilter);
        QCOMPARE(io.saveRequests[i].defaultExtension, QStringLiteral("csv"));
        QVERIFY(io.saveRequests[i].confirmOverwrite);
        QCOMPARE(io.saveRequests[i].initialFile, initial[i]);
    }
    QCOMPARE(form->fileDialogs().saveFile, c);  // a cancelled dialog keeps the last choice
    // The save filter has only the CSV entry, while the open filter also has "Any File".
    QCOMPARE(form->fileDialogs().saveFilter, QStringLiteral("CSV File (*.csv)|*.csv"));
    QVERIFY(io.openRequests.isEmpty());
    QVERIFY(io.messages.isEmpty());
}

void TestExchange::saveWalk() {
    SeparatorGuard guard(form->context().formatSettings, QLatin1Char(','));
    // Rows are written only when column 1 is filled: "name only" and the empty row 4 are left out,
    // while the nameless row with a width is kept. Gaps do not end the walk, so row 999 is still
    // written.
    fill(true, {{"r1", "1", "2", "3", "0.000006"},
                {"r2", "4", "", "", ""},
                {"name only", "", "5", "6", "7"},
                {},
                {"", "8", "9", "10", "0.00072"}});
    fill(true, {{"last", "1", "1", "1", ""}}, 999);
    const QString path = dir.filePath("loads.csv");
    save(7, path);
    QCOMPARE(readAll(path), QByteArray("r1,1,2,3,0.000006\r\nr2,4,,,\r\n,8,9,10,0.00072\r\nlast,1,1,1,\r\n"));
    QVERIFY(io.messages.isEmpty());

    // Containers follow the same rule: C2 with an empty column 1 is dropped, C3 with an empty last
    // column is kept. The same path is replaced, not appended to.
    fill(false, {{"C1", "10.5", "4"}, {"C2", "", "3"}, {"C3", "7", ""}});
    save(9, path);
    QCOMPARE(readAll(path), QByteArray("C1,10.5,4\r\nC3,7,\r\n"));
}

void TestExchange::saveEmptyTable() {
    const QString path = dir.filePath("empty.csv");
    // The only row lacks column 1, so nothing is written, but the file is still created with 0
    // bytes.
    fill(true, {{"name without width"}});
    save(7, path);
    QVERIFY(QFileInfo::exists(path));
    QCOMPARE(QFileInfo(path).size(), 0);
}

void TestExchange::saveSampleValues() {
    SeparatorGuard guard(form->context().formatSettings, QLatin1Char(','));
    form->fillSample();
    const QString loads = dir.filePath("loads.csv"), containers = dir.filePath("containers.csv");
    save(7, loads);
    save(9, containers);
    // 18 lines split at LF give 19 parts, each line keeping its CR and the last part empty.
    const QList<QByteArray> lines = readAll(loads).split('\n');
    QCOMPARE(lines.size(), 19);  // 18 lines and the empty rest after the last line end
    // The volume 6.525 is 290 * 150 * 150 = 6525000 divided by 1000000, as the paste tests compute
    // it.
    QCOMPARE(lines[0], QByteArray("BLOCK-01,290,150,150,6.525\r"));
    QVERIFY(lines[18].isEmpty());
    // Seven line ends make seven container rows.
    QVERIFY(readAll(containers).startsWith("Container-01,10.5,4\r\nContainer-02,10.5,4\r\n"));
    QCOMPARE(readAll(containers).count('\n'), 7);
}

void TestExchange::saveReplacesExistingFile() {
    SeparatorGuard guard(form->context().formatSettings, QLatin1Char(','));
    const QString path = dir.filePath("old.csv");
    // A 5000-byte file is replaced by 7 bytes with nothing of the old content after them, and no
    // other file is left in the folder.
    QVERIFY(writeAll(path, QByteArray(5000, 'x')));
    fill(false, {{"C", "1", "2"}});
    save(9, path);
    QCOMPARE(readAll(path), QByteArray("C,1,2\r\n"));
    QCOMPARE(QDir(dir.path()).entryList(QDir::Files), QStringList{"old.csv"});
}

void TestExchange::roundTrip_data() {
    QTest::addColumn<QChar>("separator");
    QTest::addColumn<bool>("loads");
    for (const char sep : {',', ';'}) {
        // Four rows: loads and containers, each with comma and semicolon separators.
        QTest::addRow("loads %c", sep) << QChar::fromLatin1(sep) << true;
        QTest::addRow("containers %c", sep) << QChar::fromLatin1(sep) << false;
    }
}

void TestExchange::roundTrip() {
    QFETCH(QChar, separator);
    QFETCH(bool, loads);
    // The decimal separator is set apart from the field separator: a comma under semicolons, a
    // point under commas.
    SeparatorGuard guard(form->context().formatSettings, separator,
                         separator == QLatin1Char(';') ? QLatin1Char(',') : QLatin1Char('.'));
    const QStringList texts = {
        QStringLiteral("plain"),
        QStringLiteral("with, comma"),
        QStringLiteral("with; semicolon"),
        QStringLiteral(",;"),
        QStringLiteral("quote \" inside"),
        QStringLiteral("\"starts with a quote"),
        QStringLiteral("ends with a quote\""),
        QStringLiteral("\""),
        QStringLiteral("\"\""),
        QStringLiteral("\"a\",\"b\";\"c\""),
        QStringLiteral("line\nbreak"),
        QStringLiteral("carriage\rreturn"),
        QStringLiteral("both\r\nends"),
        QStringLiteral("\r\n"),
        QStringLiteral("\n\n"),
        QStringLiteral("trailing,"),
        QStringLiteral("trailing;"),
        QStringLiteral("  blanks  "),
        QStringLiteral("tab\there"),
        QString::fromUtf8("Ölçü çğıİşŞ"),
        QString::fromUtf8("日本語の箱"),
        QString::fromUtf8("box 📦 €"),
        QStringLiteral("6,525"),
        QStringLiteral("1E-6"),
    };
    // Texts cover quotes at every position, both separators, each line end, blanks, tabs,
    // non-ASCII and surrogate pairs, and values that look like numbers.
    const int columns = table(loads).columnCount();
    Rows rows;
    for (int i = 0; i < texts.size(); ++i) {
        QStringList cells;
        // Cell (i, c) takes text (i + 7c) mod 24; 7 and 24 share no factor, so the columns of a
        // row get different texts. Example: row 3, column 2 takes text 17, "  blanks  ".
        for (int c = 0; c < columns; ++c) cells << texts[(i + c * 7) % texts.size()];
        rows << cells;
    }
    // Empty cells in every column but the deciding one, the last column included.
    QStringList gaps(columns);
    // Only column 1 is filled, so the row is written although every other cell, the last one
    // included, is empty and must come back empty.
    gaps[1] = QStringLiteral("1");
    rows << gaps;
    // A lone quote in column 1 among empty cells; mid cuts the list to the table's width for both
    // tables.
    rows << QStringList{QString(), QStringLiteral("\""), QString(), QString(), QString(), QString()}.mid(
        0, columns);
    fill(loads, rows);

    const QString path = dir.filePath("roundtrip.csv");
    save(loads ? 7 : 9, path);
    // No BOM at the start and CR LF after the last row.
    QVERIFY(!readAll(path).startsWith("\xef\xbb\xbf"));
    QVERIFY(readAll(path).endsWith("\r\n"));
    // The table is cleared first, so the reopened file alone must give back every cell.
    loads ? form->clearLoads() : form->clearContainers();
    QVERIFY(emptyFrom(loads, 1));
    open(loads, path);
    QVERIFY(io.messages.isEmpty());
    QCOMPARE(rowsOf(loads, int(rows.size())), rows);
    QVERIFY(emptyFrom(loads, int(rows.size()) + 1));
}

void TestExchange::decimalCommaUnderCommaSeparator() {
    SeparatorGuard guard(form->context().formatSettings, QLatin1Char(','));
    // The volume holds the field separator, so it is saved quoted and read back as one cell.
    fill(true, {{"BLOCK-01", "290", "150", "150", "6,525"}});
    const QString path = dir.filePath("comma.csv");
    save(7, path);
    QCOMPARE(readAll(path), QByteArray("BLOCK-01,290,150,150,\"6,525\"\r\n"));
    open(true, path);
    QCOMPARE(part<GridModel>(*form, "loadsModel")->cell(tables::kVolume, 1), QStringLiteral("6,525"));
}

void TestExchange::saveFailure_data() {
    QTest::addColumn<int>("command");
    QTest::addColumn<QString>("target");
    QTest::addColumn<QString>("reason");
    // Each target goes with the message text the save is expected to show; the three commands
    // times four targets make 12 rows.
    const char* const targets[][2] = {{"folder", "Filename refers to a directory"},
                                      {"missing folder", "No such file or directory"},
                                      {"/dev/full", "No space left on device"},
                                      {"file size limit", "File too large"}};
    for (const int command : {7, 9, 10}) {
        for (const auto& t : targets)
            QTest::addRow("Button%d, %s", command, t[0])
                << command << QString::fromLatin1(t[0]) << QString::fromLatin1(t[1]);
    }
}

// Saves that cannot complete. As root, a file without write permission can
// still be replaced, so the failures come from what root cannot do either: a
// target that is a folder, a target in a folder that does not exist, the
// always-full device, and a file-size limit that stops the write part-way.
void TestExchange::saveFailure() {
    QFETCH(int, command);
    QFETCH(QString, target);
    QFETCH(QString, reason);
    SeparatorGuard guard(form->context().formatSettings, QLatin1Char(','));
    // All 999 rows of all three tables are filled, so each command writes far more than 4096
    // bytes: about 25 bytes a load line times 999 is near 25 KB, and the limit stops it part-way.
    for (int r = 1; r <= GridCells::kDataRows; ++r) {
        const QString n = QString::number(r);
        fill(true, {{"Load " + n, n, "100", "100", n}}, r);
        fill(false, {{"Container " + n, n, "4"}}, r);
        part<ResultsModel>(*form, "resultsModel")->addRow({"Container " + n, "Load " + n, n, n});
    }

    QString path;
    QByteArray before;
    if (target == QLatin1String("folder")) {
        path = dir.filePath("folder.csv");
        QVERIFY(QDir(dir.path()).mkdir("folder.csv"));
    } else if (target == QLatin1String("missing folder")) {
        path = dir.filePath("no such folder/out.csv");
    } else if (target == QLatin1String("/dev/full")) {
        if (!QFileInfo::exists(target)) QSKIP("/dev/full is not available");
        path = target;
    } else {
        path = dir.filePath("existing.csv");
        // Only the file-size row starts from an existing file, whose content must survive the
        // failed save.
        before = "old content\r\n";
        QVERIFY(writeAll(path, before));
    }

    if (target == QLatin1String("file size limit")) {
        // The limit is in force only around the save, and is lifted before the checks below read
        // anything.
        FileSizeLimit limit(4096);
        QVERIFY(limit.ok());
        save(command, path);
    } else {
        save(command, path);
    }

    QCOMPARE(io.messages.size(), 1);
    const plat::RecordingUserIO::Message& m = io.messages[0];
    QCOMPARE(m.icon, plat::MsgIcon::Error);
    // The path in the message uses native separators, followed by an empty line and the reason.
    QCOMPARE(m.text, "The file " + QDir::toNativeSeparators(path) + " could not be saved.\n\n" + reason);

    if (target == QLatin1String("folder")) {
        QVERIFY(QFileInfo(path).isDir());
        // The folder stays empty, so nothing was written inside it.
        QVERIFY(QDir(path).isEmpty());
    } else if (target == QLatin1String("missing folder")) {
        // The missing folder is not created by the save.
        QVERIFY(!QFileInfo::exists(QFileInfo(path).path()));
    } else if (target == QLatin1String("/dev/full")) {
        QVERIFY(QFileInfo::exists(path) && !QFileInfo(path).isFile());  // still the device
    } else {
        QCOMPARE(readAll(path), before);
    }
    // No temporary file is left behind.
    QCOMPARE(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden),
             before.isEmpty() ? QStringList() : QStringList{"existing.csv"});
}

void TestExchange::saveOntoReadOnlyFileAsUser() {
    if (::geteuid() == 0) QSKIP("root may replace a read-only file; saveFailure covers what root cannot do");
    const QString path = dir.filePath("readonly.csv");
    QVERIFY(writeAll(path, "old\r\n"));
    QVERIFY(QFile::setPermissions(path, QFile::ReadOwner | QFile::ReadGroup | QFile::ReadOther));
    fill(true, {{"a", "1", "2", "3", "4"}});
    save(7, path);
    QCOMPARE(io.messages.size(), 1);
    QVERIFY(io.messages[0].text.contains(path));
    QCOMPARE(readAll(path), QByteArray("old\r\n"));
}

// ---- the results file ----

void TestExchange::resultsFile_data() {
    QTest::addColumn<QChar>("separator");
    QTest::addColumn<QByteArray>("expected");
    // The header comes first, then rows sorted by load name with case folded: alpha, Beta, gamma.
    // The load name is quoted for its quotes, so it is quoted under semicolons too, where its
    // comma alone would not require it. "1E-6" is written as it stands.
    QTest::newRow("comma") << QChar(QLatin1Char(','))
                           << QByteArray(
                                  "Name of Container,Name of Load,Volume of Load,Volume of Container\r\n"
                                  "B,alpha,9,10\r\n"
                                  "A,\"Beta, \"\"big\"\"\",10,10\r\n"
                                  "A,gamma,1E-6,10\r\n");
    QTest::newRow("semicolon") << QChar(QLatin1Char(';'))
                               << QByteArray(
                                      "Name of Container;Name of Load;Volume of Load;Volume of Container\r\n"
                                      "B;alpha;9;10\r\n"
                                      "A;\"Beta, \"\"big\"\"\";10;10\r\n"
                                      "A;gamma;1E-6;10\r\n");
}

void TestExchange::resultsFile() {
    QFETCH(QChar, separator);
    QFETCH(QByteArray, expected);
    SeparatorGuard guard(form->context().formatSettings, separator);
    // Rows go in as gamma, Beta, alpha; only the header click sorts them.
    part<ResultsModel>(*form, "resultsModel")->addRow({"A", "gamma", "1E-6", "10"});
    part<ResultsModel>(*form, "resultsModel")->addRow({"A", "Beta, \"big\"", "10", "10"});
    part<ResultsModel>(*form, "resultsModel")->addRow({"B", "alpha", "9", "10"});
    form->resultsHeaderClicked(1);  // by load name, a-z folded
    const QString path = dir.filePath("results.csv");
    save(10, path);
    QCOMPARE(readAll(path), expected);
    QVERIFY(io.messages.isEmpty());
}

void TestExchange::resultsFileTranslatedHeader() {
    SeparatorGuard guard(form->context().formatSettings, QLatin1Char(';'));
    // The language file comes from the fixture folder, and cleanup resets the language after the
    // test.
    LoadLanguageIn(kData + "lang", QStringLiteral("test.lang.txt"), 1033);
    QCOMPARE(Translate(QStringLiteral("Volume of Load")), QStringLiteral("Volume; load"));
    part<ResultsModel>(*form, "resultsModel")->addRow({"C;1", "L", "1,5", "2"});
    const QString path = dir.filePath("results.csv");
    save(10, path);
    // The translated header texts are joined by the separator without quoting, while the data
    // field "C;1" is quoted.
    QCOMPARE(readAll(path), QByteArray("Container, name;Load \"name\";Volume; load;Volume of container\r\n"
                                       "\"C;1\";L;1,5;2\r\n"));
}

// ---- the clipboard ----

void TestExchange::copyTopLeftOfRange() {
    // Rows 1 and 2, columns 1 and 2 are selected with the current cell at the bottom right, yet
    // the copy takes the top-left value.
    fill(true, {{"a", "1", "2"}, {"b", "3", "4"}});
    selectRange(true, 1, 1, 2, 2);
    form->copyLoadCell();
    QCOMPARE(QGuiApplication::clipboard()->text(), QStringLiteral("1"));
    fill(false, {{"c", "10", "5"}}, 3);
    selectRange(false, 3, 2, 3, 2);
    form->copyContainerCell();
    QCOMPARE(QGuiApplication::clipboard()->text(), QStringLiteral("5"));
}

void TestExchange::copyEmptyCell() {
    // Copying an empty cell replaces the earlier clipboard text with an empty one.
    QGuiApplication::clipboard()->setText(QStringLiteral("before"));
    selectRange(true, 5, 0, 5, 0);
    form->copyLoadCell();
    QCOMPARE(QGuiApplication::clipboard()->text(), QString());
}

void TestExchange::copyWithoutCurrentCell() {
    // With no current cell the copy leaves the clipboard as it was.
    fill(true, {{"a"}});
    QGuiApplication::clipboard()->setText(QStringLiteral("before"));
    noCurrentCell(true);
    form->copyLoadCell();
    QCOMPARE(QGuiApplication::clipboard()->text(), QStringLiteral("before"));
}

void TestExchange::pasteBlockIntoOneCell() {
    // Tabs and line breaks do not spread the text over cells: the whole block goes into the
    // top-left cell of the selection, no other cell changes, and cellEdited is not emitted.
    const QString block = QStringLiteral("a\tb\r\nc\td\r\n");
    QGuiApplication::clipboard()->setText(block);
    selectRange(false, 2, 0, 4, 2);
    QSignalSpy edits(part<GridModel>(*form, "containersModel"), &GridModel::cellEdited);
    form->pasteContainerCell();
    QCOMPARE(part<GridModel>(*form, "containersModel")->cell(0, 2), block);
    QCOMPARE(part<GridModel>(*form, "containersModel")->cell(1, 2), QString());
    QVERIFY(emptyFrom(false, 3));
    QCOMPARE(edits.count(), 0);
}

void TestExchange::pasteEmptyClipboard() {
    // An empty clipboard changes neither the cell nor the status text.
    fill(true, {{"keep"}});
    QGuiApplication::clipboard()->clear();
    selectRange(true, 1, 0, 1, 0);
    form->setStatusText(1, QStringLiteral("unchanged"));
    form->pasteLoadCell();
    QCOMPARE(part<GridModel>(*form, "loadsModel")->cell(0, 1), QStringLiteral("keep"));
    QCOMPARE(form->statusText(1), QStringLiteral("unchanged"));
}

void TestExchange::pasteWithoutCurrentCell() {
    // With no current cell nothing is pasted and the status text stays.
    QGuiApplication::clipboard()->setText(QStringLiteral("x"));
    noCurrentCell(false);
    form->setStatusText(2, QStringLiteral("unchanged"));
    form->pasteContainerCell();
    QVERIFY(emptyFrom(false, 1));
    QCOMPARE(form->statusText(2), QStringLiteral("unchanged"));
}

void TestExchange::pasteDimensionRecomputesVolume_data() {
    // Each dimension column is tried in turn.
    QTest::addColumn<int>("column");
    QTest::newRow("width") << int(tables::kWidth);
    QTest::newRow("length") << int(tables::kLength);
    QTest::newRow("height") << int(tables::kHeight);
}

void TestExchange::pasteDimensionRecomputesVolume() {
    QFETCH(int, column);
    SeparatorGuard guard(form->context().formatSettings, QLatin1Char(','));
    // 100 * 100 * 100 = 1000000 gives volume 1; after pasting 300 the row has 3000000, volume 3,
    // and the total becomes 1 + 3 = 4.
    fill(true, {{"a", "100", "100", "100", "1"}, {"b", "100", "100", "100", "1"}});
    form->showTotalLoadVolume();
    QGuiApplication::clipboard()->setText(QStringLiteral("300"));
    selectRange(true, 2, column, 2, column);
    form->pasteLoadCell();
    QCOMPARE(part<GridModel>(*form, "loadsModel")->cell(column, 2), QStringLiteral("300"));
    QCOMPARE(part<GridModel>(*form, "loadsModel")->cell(tables::kVolume, 2), QStringLiteral("3"));
    QCOMPARE(part<GridModel>(*form, "loadsModel")->cell(tables::kVolume, 1), QStringLiteral("1"));
    QCOMPARE(form->statusText(1), totalText("Total Load Volume: %s", QStringLiteral("4")));

    // A text that is not a number empties the volume, as typing does.
    QGuiApplication::clipboard()->setText(QStringLiteral("wide"));
    // The selection from before is still current, so the second paste goes to the same cell.
    form->pasteLoadCell();
    QCOMPARE(part<GridModel>(*form, "loadsModel")->cell(tables::kVolume, 2), QString());
    QCOMPARE(form->statusText(1), totalText("Total Load Volume: %s", QStringLiteral("1")));
}

void TestExchange::pasteVolumeKeepsPastedValue() {
    SeparatorGuard guard(form->context().formatSettings, QLatin1Char(','));
    // Pasting into the volume column keeps the pasted 7.5 instead of recomputing 1 from the
    // dimensions.
    fill(true, {{"a", "100", "100", "100", "1"}});
    QGuiApplication::clipboard()->setText(QStringLiteral("7.5"));
    selectRange(true, 1, tables::kVolume, 1, tables::kVolume);
    form->pasteLoadCell();
    QCOMPARE(rowsOf(true, 1), padded((Rows{{"a", "100", "100", "100", "7.5"}}), true));
    QCOMPARE(form->loadVolume(1), 7.5);
    QCOMPARE(form->statusText(1), totalText("Total Load Volume: %s", QStringLiteral("7.5")));
}

void TestExchange::pasteNameRefreshesTotal() {
    SeparatorGuard guard(form->context().formatSettings, QLatin1Char(','));
    // A row without a name adds nothing to the total; pasting a name makes its volume count.
    fill(true, {{"", "100", "100", "100", "1"}});
    form->showTotalLoadVolume();
    QCOMPARE(form->statusText(1), totalText("Total Load Volume: %s", QStringLiteral("0")));
    QGuiApplication::clipboard()->setText(QStringLiteral("named"));
    selectRange(true, 1, 0, 1, 0);
    form->pasteLoadCell();
    QCOMPARE(part<GridModel>(*form, "loadsModel")->cell(tables::kVolume, 1), QStringLiteral("1"));
    QCOMPARE(form->statusText(1), totalText("Total Load Volume: %s", QStringLiteral("1")));
}

void TestExchange::pasteContainerRefreshesTotal() {
    SeparatorGuard guard(form->context().formatSettings, QLatin1Char(','));
    // The container total follows the kVolumeLimit column, so pasting 12.5 over 10 makes the total
    // 12.5.
    fill(false, {{"C1", "10", "4"}});
    form->showTotalContainerVolume();
    QGuiApplication::clipboard()->setText(QStringLiteral("12.5"));
    selectRange(false, 1, tables::kVolumeLimit, 1, tables::kVolumeLimit);
    form->pasteContainerCell();
    QCOMPARE(part<GridModel>(*form, "containersModel")->cell(tables::kVolumeLimit, 1),
             QStringLiteral("12.5"));
    QCOMPARE(form->statusText(2), totalText("Total Container Volume: %s", QStringLiteral("12.5")));
}

// QTEST_MAIN makes the main function that creates the application and runs the slots; the moc
// include is needed because the Q_OBJECT class is defined in this file.
QTEST_MAIN(TestExchange)
#include "tst_exchange.moc"

// Ctrl+C and Ctrl+V act on the selection's first cell, as the pop-up menu
// does, even when the current cell is the selection's last one.
void TestExchange::keysDoWhatTheMenuDoes_data() {
    // Both tables are tried, each with its own copy and paste actions.
    QTest::addColumn<bool>("loads");
    QTest::newRow("loads") << true;
    QTest::newRow("containers") << false;
}

void TestExchange::keysDoWhatTheMenuDoes() {
    QFETCH(bool, loads);
    // The window is shown and exposed so that the key clicks reach the focused grid.
    form->show();
    QVERIFY(QTest::qWaitForWindowExposed(form));
    QTableView* g = grid(loads);
    QAction* copy =
        loads ? part<QAction>(*form, "copyLoadAction") : part<QAction>(*form, "copyContainerAction");
    QAction* paste =
        loads ? part<QAction>(*form, "pasteLoadAction") : part<QAction>(*form, "pasteContainerAction");
    fill(loads, {{"a", "1", "2"}, {"b", "3", "4"}});
    g->setFocus();
    selectRange(loads, 1, 1, 2, 2);

    // The clipboard is reset before each way of copying, so the key result cannot be left over
    // from the menu action.
    QGuiApplication::clipboard()->setText(QStringLiteral("before"));
    copy->trigger();
    const QString byMenu = QGuiApplication::clipboard()->text();
    QGuiApplication::clipboard()->setText(QStringLiteral("before"));
    QTest::keyClick(g, Qt::Key_C, Qt::ControlModifier);
    QCOMPARE(QGuiApplication::clipboard()->text(), byMenu);
    QCOMPARE(byMenu, QStringLiteral("1"));

    QGuiApplication::clipboard()->setText(QStringLiteral("7"));
    // The key paste fills the top-left selected cell, row 1 column 1, while the current cell at
    // row 2 column 2 keeps "4".
    QTest::keyClick(g, Qt::Key_V, Qt::ControlModifier);
    const Rows byKeys = rowsOf(loads, 2);
    QCOMPARE(byKeys[0][1], QStringLiteral("7"));
    QCOMPARE(byKeys[1][2], QStringLiteral("4"));
    const auto* editor = g->findChild<QLineEdit*>();
    QVERIFY(!editor || !editor->isVisible());  // no editor opened
    // The cells are restored so the menu's paste starts from the same table as the keys did.
    fill(loads, {{"a", "1", "2"}, {"b", "3", "4"}});
    paste->trigger();
    QCOMPARE(rowsOf(loads, 2), padded(byKeys, loads));
}

void TestExchange::dialogFilters_data() {
    // Each filter string holds label|patterns pairs. Each pair becomes "label (patterns)", with
    // the label kept whole, its own parentheses included; "*.*" becomes "*", and semicolons
    // between patterns become spaces.
    QTest::addColumn<QString>("filter");
    QTest::addColumn<QStringList>("expected");
    QTest::newRow("open, English") << "CSV File (*.csv)|*.csv|Any File (*.*)|*.*"
                                   << QStringList{"CSV File (*.csv) (*.csv)", "Any File (*.*) (*)"};
    QTest::newRow("label without parentheses") << "CSV|*.csv" << QStringList{"CSV (*.csv)"};
    QTest::newRow("label with other parentheses")
        << "Fichier CSV (séparé)|*.csv" << QStringList{"Fichier CSV (séparé) (*.csv)"};
    QTest::newRow("several patterns") << "Text|*.csv;*.txt" << QStringList{"Text (*.csv *.txt)"};
}

void TestExchange::dialogFilters() {
    QFETCH(QString, filter);
    QFETCH(QStringList, expected);
    QCOMPARE(plat::qtNameFilters(filter), expected);
}

void TestExchange::defaultExtension_data() {
    QTest::addColumn<QString>("name");
    QTest::addColumn<bool>("opening");
    QTest::addColumn<QString>("expected");
    QTest::newRow("save, no extension") << "new" << false << "new.csv";
    QTest::newRow("save, extension") << "new.txt" << false << "new.txt";
    QTest::newRow("save, existing without extension") << "plain" << false << "plain.csv";
    QTest::newRow("open, missing without extension") << "new" << true << "new.csv";
    QTest::newRow("open, existing without extension") << "plain" << true << "plain";
    QTest::newRow("open, other extension") << "data.txt" << true << "data.txt";
    QTest::newRow("dot in the folder only") << "a.d/new" << false << "a.d/new.csv";
}

void TestExchange::defaultExtension() {
    QFETCH(QString, name);
    QFETCH(bool, opening);
    QFETCH(QString, expected);
    // "plain" exists without extension and the folder "a.d" has a dot, for the rows that depend on
    // them.
    QVERIFY(QDir(dir.path()).mkpath("a.d"));
    QVERIFY(writeAll(dir.filePath("plain"), "x"));
    // Saving always adds csv to a name without extension, existing or not; opening adds it only
    // when no file has the name as typed. A dot in a folder name does not count as an extension.
    QCOMPARE(plat::withDefaultExtension(dir.filePath(name), "csv", opening), dir.filePath(expected));
}

// The open dialog's second filter shows every file, "plain" without a dot
// included; the first only the CSV files.
void TestExchange::anyFileListsFilesWithoutDot() {
    for (const char* name : {"a.csv", "plain", "b.txt"}) QVERIFY(writeAll(dir.filePath(name), "x"));
    QFileDialog dlg;
    // The Qt dialog is used rather than the native one, so its tree view can be found by object
    // name.
    dlg.setOption(QFileDialog::DontUseNativeDialog);
    dlg.setNameFilters(plat::qtNameFilters(form->fileDialogs().openFilter));
    dlg.setDirectory(dir.path());
    auto* view = dlg.findChild<QTreeView*>("treeView");
    QVERIFY(view);
    const auto listed = [&] {
        QStringList names;
        const QModelIndex root = view->rootIndex();
        for (int r = 0; r < view->model()->rowCount(root); ++r)
            names << view->model()->index(r, 0, root).data().toString();
        names.sort();
        return names;
    };
    // QTRY_COMPARE keeps checking until the listing settles, because the dialog fills its view
    // after returning.
    QTRY_COMPARE(listed(), QStringList{"a.csv"});
    // The second filter is the one whose "*.*" became "*", which matches "plain" as well.
    dlg.selectNameFilter(dlg.nameFilters().value(1));
    QTRY_COMPARE(listed(), (QStringList{"a.csv", "b.txt", "plain"}));
}

// The real open dialog, answered by typing a name: an existing file without
// extension is opened as it is; a new name gets "csv".
void TestExchange::openDialogAnswers_data() {
    QTest::addColumn<QString>("typed");
    QTest::addColumn<QString>("answer");
    QTest::newRow("existing without extension") << "plain"
                                                << "plain";
    QTest::newRow("missing without extension") << "other"
                                               << "other.csv";
    QTest::newRow("with extension") << "a.csv"
                                    << "a.csv";
}

void TestExchange::openDialogAnswers() {
    QFETCH(QString, typed);
    QFETCH(QString, answer);
    for (const char* name : {"a.csv", "plain"}) QVERIFY(writeAll(dir.filePath(name), "x"));
    plat::FileDialogRequest request;
    request.filter = form->fileDialogs().openFilter;
    request.defaultExtension = QStringLiteral("csv");
    request.initialFile = dir.filePath("a.csv");
    // The answer looks for the dialog until it shows; whatever else is modal
    // then is closed, so that a failure ends the test instead of leaving a
    // dialog open until the suite's time-out.
    bool answered = false;
    QString otherModal;
    QTimer answering;
    QElapsedTimer waited;
    waited.start();
    // Runs on every pass of the event loop, including the open dialog's own loop; gives up after
    // 10 seconds or as soon as another modal widget is active.
    QObject::connect(&answering, &QTimer::timeout, [&] {
        QWidget* modal = QApplication::activeModalWidget();
        if (auto* dlg = qobject_cast<QFileDialog*>(modal)) {
            answering.stop();
            dlg->selectFile(dir.filePath(typed));
            answered = true;
            // Accepting with the selected path makes openFileName return it, after the default
            // extension has been handled.
            static_cast<QDialog*>(dlg)->accept();
        } else if (modal || waited.hasExpired(10000)) {
            answering.stop();
            otherModal =
                modal ? QString::fromLatin1(modal->metaObject()->className()) : QStringLiteral("none");
            if (auto* d = qobject_cast<QDialog*>(modal)) d->reject();
        }
    });
    answering.start(0);  // as soon as the dialog runs its loop, as a typed answer would
    // The real widget-based user IO opens a real dialog, unlike the recorder used by the other
    // tests.
    plat::WidgetUserIO real;
    const QString chosen = real.openFileName(nullptr, request);
    answering.stop();
    QVERIFY2(answered, qPrintable(QStringLiteral("the open dialog did not show; modal: %1").arg(otherModal)));
    QCOMPARE(chosen, dir.filePath(answer));
}

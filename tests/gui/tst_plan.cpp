// The command-line planner, run as the real executable.
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QPushButton>
#include <QTemporaryDir>
#include <QtTest>
#include <csignal>

#include "core/exchange/csv.h"
#include "core/platform/textfile.h"
#include "core/startup.h"
#include "core/tables/tables.h"
#include "gui/exchange/commands.h"
#include "gui/mainwindow/mainwindow.h"
#include "support/formparts.h"
#include "support/recordinguserio.h"
#include "support/startedform.h"

namespace {
// Builds the path of a test input under the plan folder of the test data; the name is appended as
// given, so the caller supplies any extension.
QString fixture(const QString& name) {
    return QStringLiteral(LOADRIX_TEST_DATA "/plan/") + name;
}

// The outcome of one planner run. The defaults stay in place when the run does not finish in time,
// so a timed-out run shows up as exit code -1 with a crash status and fails every test that checks
// for a normal exit.
struct Run {
    int exitCode = -1;
    QProcess::ExitStatus status = QProcess::CrashExit;
    QByteArray out, err;
};

// Runs the planner executable with the given arguments and environment, optionally from another
// working folder, waits for it to end and collects both streams whole. Standard output and
// standard error stay separate, so tests can check what went where.
Run plan(const QStringList& args, const QProcessEnvironment& env = QProcessEnvironment::systemEnvironment(),
         const QString& folder = QString()) {
    QProcess p;
    p.setProcessEnvironment(env);
    // An empty folder keeps the test process's own working directory; dashIsStandardOutput passes
    // the temporary folder so that a file named "-" would appear there.
    if (!folder.isEmpty()) p.setWorkingDirectory(folder);
    p.start(QStringLiteral(LOADRIX_PLAN_EXECUTABLE), args);
    Run r;
    // Waits up to 120000 ms; on a timeout the unfilled Run is returned, with its -1 and CrashExit
    // defaults.
    if (!p.waitForFinished(120000)) return r;
    r.exitCode = p.exitCode();
    r.status = p.exitStatus();
    r.out = p.readAllStandardOutput();
    r.err = p.readAllStandardError();
    return r;
}

// The results file as rows of fields, header first.
QList<QStringList> rowsOf(const QByteArray& bytes) {
    // The planner's CSV is read as UTF-8 with a comma as the separator, so quoted fields and
    // quoted line breaks are joined the way exchange::parseCsv does.
    return exchange::parseCsv(QString::fromUtf8(bytes), QLatin1Char(','));
}

// True when the process takes sig itself rather than dying of it: it has a
// handler for it or waits for it blocked (Linux: SigCgt and SigBlk masks).
bool catches(qint64 pid, int sig) {
    // Reads the kernel's per-process status file; each mask is a hex number whose bit (sig - 1)
    // stands for signal sig. For SIGINT (2) and a SigCgt value of 0000000000000002, 2 >> 1 & 1 is
    // 1, so it returns true.
    QFile status(QStringLiteral("/proc/%1/status").arg(pid));
    // A process that has already ended, or a system without this file, counts as not catching the
    // signal, which keeps interruptStopsCleanly polling until its timeout.
    if (!status.open(QIODevice::ReadOnly)) return false;
    // mid(7) skips the seven characters of "SigCgt:" or "SigBlk:"; either mask having the bit set
    // is enough.
    for (const QByteArray& line : status.readAll().split('\n'))
        if (line.startsWith("SigCgt:") || line.startsWith("SigBlk:"))
            if ((line.mid(7).trimmed().toULongLong(nullptr, 16) >> (sig - 1)) & 1) return true;
    return false;
}
// The containers file's limits by name: volume limit and load limit.
QMap<QString, QPair<double, int>> limitsOf(const QString& containersFile) {
    QMap<QString, QPair<double, int>> limits;
    for (const QStringList& row : rowsOf(plat::readFileBytes(containersFile)))
        if (row.size() >= 3) limits[row[0]] = {row[1].toDouble(), row[2].toInt()};
    return limits;
}

// Checks a results file against both limits of every container and every
// load placed once; the names of the containers used, or what is wrong.
QStringList usedContainers(const QByteArray& results, const QString& loadsFile,
                           const QString& containersFile) {
    // The results file has a header row, then one row per placed load: container name, load name,
    // load volume, container volume.
    const QMap<QString, QPair<double, int>> limits = limitsOf(containersFile);
    QMap<QString, double> volume;
    QMap<QString, int> count;
    QStringList loads;
    // Sums the loads' volumes and counts the loads for each container, and keeps every load name
    // in the order seen, duplicates included.
    for (const QStringList& row : rowsOf(results).mid(1)) {
        volume[row[0]] += row[2].toDouble();
        ++count[row[0]];
        loads.append(row[1]);
    }
    // Stops at the first container, in name order, that is unknown to the containers file, whose
    // summed volume is over its volume limit beyond a 1e-9 rounding margin, or that holds more
    // loads than its load limit. The single message then makes the caller's count check fail. For
    // limits (10.5, 4) and loads of 3, 4 and 3.5, the sum 10.5 and the count 3 both pass.
    for (auto it = count.cbegin(); it != count.cend(); ++it)
        if (!limits.contains(it.key()) || volume[it.key()] > limits[it.key()].first + 1e-9 ||
            it.value() > limits[it.key()].second)
            return {QStringLiteral("over the limits: ") + it.key()};
    QStringList listed;
    // The loads file has no header to skip here: its first field in every row is a load's name.
    for (const QStringList& row : rowsOf(plat::readFileBytes(loadsFile))) listed.append(row[0]);
    // Both lists are sorted before comparing, so they match only when each listed load was placed
    // exactly once. A duplicate or a missing load makes them differ.
    loads.sort();
    listed.sort();
    if (loads != listed) return {QStringLiteral("loads placed: ") + loads.join(',')};
    // The keys come back in name order, one per container that holds at least one load.
    return count.keys();
}

}  // namespace

// Runs the planner as a separate process and checks its exit status, its two output streams and
// the files it writes. One test also checks that the window's Save Results produces the same bytes
// as the planner.
class TestPlan : public QObject {
    Q_OBJECT
    plat::InstalledRecorder io;
    // One temporary folder serves every test function of the object, so files written in one test
    // stay there for the later ones. Tests therefore use distinct file names or remove a file
    // first.
    QTemporaryDir dir;

private slots:
    // Runs before each test function, so the messages and save answers recorded by one test never
    // leak into the next.
    void init() { io.reset(); }

    // The sample: an assignment that places every load once and keeps every
    // container within both of its limits.
    void sampleIsPlannedWithinBothLimits() {
        // No seed is given, so only properties of the plan are checked, never its exact rows.
        const QString out = dir.filePath("sample.csv");
        const Run r = plan({fixture("sample-loads.csv"), fixture("sample-containers.csv"), "-o", out});
        QCOMPARE(r.status, QProcess::NormalExit);
        QCOMPARE(r.exitCode, 0);
        QVERIFY2(r.err.isEmpty(), r.err.constData());
        QVERIFY(r.out.isEmpty());
        const QList<QStringList> rows = rowsOf(plat::readFileBytes(out));
        QCOMPARE(rows.value(0),
                 QStringList({"Name of Container", "Name of Load", "Volume of Load", "Volume of Container"}));
        // One header row plus one row per load. With 18 rows, the 18 distinct names found below
        // mean no load was placed twice.
        QCOMPARE(rows.size(), 1 + 18);
        QMap<QString, double> volume;
        QMap<QString, int> count;
        QStringList loads;
        for (const QStringList& row : rows.mid(1)) {
            QCOMPARE(row.size(), 4);
            volume[row[0]] += row[2].toDouble();
            ++count[row[0]];
            loads.append(row[1]);
        }
        // The same bounds, volume 10.5 and 4 loads, are applied to every container in the results.
        for (auto it = volume.cbegin(); it != volume.cend(); ++it) {
            QVERIFY2(it.value() <= 10.5 + 1e-9, qPrintable(it.key()));
            QVERIFY2(count[it.key()] <= 4, qPrintable(it.key()));
        }
        loads.sort();
        loads.removeDuplicates();
        QCOMPARE(loads.size(), 18);
    }

    // Without -o the same results (same seed) go to standard output.
    void standardOutputWithoutAFile() {
        // Seed 7 makes both runs pick the same assignment, so the file and standard output can be
        // compared byte for byte.
        const QString out = dir.filePath("seeded.csv");
        const QStringList files = {fixture("sample-loads.csv"), fixture("sample-containers.csv"), "--seed",
                                   "7"};
        const Run toFile = plan(files + QStringList{"-o", out});
        const Run toStdout = plan(files);
        QCOMPARE(toFile.exitCode, 0);
        QCOMPARE(toStdout.exitCode, 0);
        QCOMPARE(toStdout.out, plat::readFileBytes(out));
    }

    void checksRefuse_data() {
        QTest::addColumn<QString>("loads");
        QTest::addColumn<QString>("containers");
        QTest::addColumn<QString>("message");
        QTest::newRow("no loads") << "no-loads.csv"
                                  << "container-3-3.csv"
                                  << "Please add loads!";
        QTest::newRow("no containers") << "one-load.csv"
                                       << "no-containers.csv"
                                       << "Please add containers!";
        QTest::newRow("volume 10 against 9.99") << "loads-6-4.csv"
                                                << "containers-9.99.csv"
                                                << "Insufficient container volume!";
        QTest::newRow("load limit 2 for 3 loads") << "three-loads.csv"
                                                  << "container-3-2.csv"
                                                  << "Insufficient load limit!";
        QTest::newRow("weight 2000 against 1500") << "loads-weights.csv"
                                                  << "containers-weight-short.csv"
                                                  << "Insufficient container weight limit!";
    }
    // A refusal: its message on standard error, status 1, no results file.
    void checksRefuse() {
        // The refusals exit with 1. Standard error must be exactly the message and one line break,
        // with nothing else written there.
        QFETCH(QString, loads);
        QFETCH(QString, containers);
        QFETCH(QString, message);
        const QString out = dir.filePath("refused.csv");
        const Run r = plan({fixture(loads), fixture(containers), "-o", out});
        QCOMPARE(r.status, QProcess::NormalExit);
        QCOMPARE(r.exitCode, 1);
        QCOMPARE(QString::fromUtf8(r.err), message + "\n");
        // The refused.csv path is shared by all rows; since no row may create it, the check stays
        // valid from row to row.
        QVERIFY(!QFile::exists(out));
    }

    void badInput_data() {
        QTest::addColumn<QStringList>("args");
        QTest::addColumn<QString>("message");
        // Every bad-input row needs only a substring of the message, because badInput uses
        // contains. That is why some rows give just the start of the message, such as "the seed
        // must be".
        const QString loads = fixture("three-loads.csv"), boxes = fixture("container-3-3.csv");
        QTest::newRow("empty line") << QStringList{fixture("loads-empty-line.csv"), boxes}
                                    << fixture("loads-empty-line.csv") + ":2: line 2 is empty";
        // The row of the bad limit begins on file line 3 (a quoted line break before).
        QTest::newRow("volume limit not a number")
            << QStringList{loads, fixture("containers-word-limit.csv")}
            << fixture("containers-word-limit.csv") + ":3: 'five' is not a valid floating point value";
        QTest::newRow("negative load limit")
            << QStringList{loads, fixture("containers-negative-limit.csv")}
            << fixture("containers-negative-limit.csv") + ":2: Range check error";
        QTest::newRow("more lines than rows")
            << QStringList{QStringLiteral(LOADRIX_TEST_DATA "/exchange/loads-1003.csv"), boxes}
            << QStringLiteral(LOADRIX_TEST_DATA "/exchange/loads-1003.csv:1000: the file has more lines");
        QTest::newRow("missing file") << QStringList{loads, fixture("missing.csv")}
                                      << "Cannot open file \"" + fixture("missing.csv") + "\"";
        QTest::newRow("one file") << QStringList{loads} << "loadrix-plan: a loads file and a containers file";
        QTest::newRow("unknown option") << QStringList{loads, boxes, "--fast"} << "unknown option '--fast'";
        QTest::newRow("negative time limit") << QStringList{loads, boxes, "--time-limit", "-1"}
                                             << "the time limit must be a number of seconds";
        QTest::newRow("seed not a number") << QStringList{loads, boxes, "--seed=x"} << "the seed must be";
        QTest::newRow("unknown format")
            << QStringList{loads, boxes, "--format", "xml"} << "the format must be csv or json: 'xml'";
        QTest::newRow("time limit beyond the clock") << QStringList{loads, boxes, "--time-limit", "1e16"}
                                                     << "the time limit must be at most 1000000000 seconds";
        // A volume the planner cannot read is named with its file and line,
        // never planned as 0; the second load of each file is the bad one.
        const auto loadsWith = [this](const char* name, const QByteArray& second) {
            const QString path = dir.filePath(QString::fromLatin1(name));
            QFile f(path);
            if (f.open(QIODevice::WriteOnly)) f.write("A,,,,1\n" + second + "\nC,,,,1\n");
            return path;
        };
        // In the semicolon row, a comma split yields the fields "B;2;3;4;2" and "5", so the whole
        // run of semicolon-joined text is taken as the load's name. This is why the expected
        // message calls the load "B;2;3;4;2".
        const QString nan = loadsWith("nan.csv", "B,,,,NaN"), inf = loadsWith("inf.csv", "B,,,,INF"),
                      huge = loadsWith("huge.csv", "B,,,,1e309"),
                      negative = loadsWith("negative.csv", "B,,,,-5"),
                      semicolons = loadsWith("semicolons.csv", "B;2;3;4;2,5");
        QTest::newRow("volume NaN") << QStringList{nan, boxes}
                                    << nan + ":2: the volume of load B is not a number of 0 or more: 'NaN'";
        QTest::newRow("volume INF") << QStringList{inf, boxes}
                                    << inf + ":2: the volume of load B is not a number";
        QTest::newRow("volume 1e309")
            << QStringList{huge, boxes} << huge + ":2: the volume of load B is not a number";
        QTest::newRow("volume -5") << QStringList{negative, boxes}
                                   << negative +
                                          ":2: the volume of load B is not a number of 0 or more: '-5'";
        QTest::newRow("separators of another locale")
            << QStringList{semicolons, boxes}
            << semicolons + ":2: the volume of load B;2;3;4;2 is not a number";
        // Weights are new data: never taken for 0. Nor is a negative volume limit.
        const QString heavy = loadsWith("heavy.csv", "B,,,,1,heavy");
        QTest::newRow("weight not a number")
            << QStringList{heavy, boxes}
            << heavy + ":2: the weight of load B is not a number of 0 or more: 'heavy'";
        // Containers files with a valid first row X and a second row Y that carries the bad value.
        // In "Y,5,5,-1" the -1 is the fourth field, the weight limit; in "Y,-1,5" it is the second
        // field, the volume limit.
        const auto boxesWith = [this](const char* name, const QByteArray& second) {
            const QString path = dir.filePath(QString::fromLatin1(name));
            QFile f(path);
            if (f.open(QIODevice::WriteOnly)) f.write("X,5,5\n" + second + "\n");
            return path;
        };
        const QString lighter = boxesWith("lighter.csv", "Y,5,5,-1"),
                      below = boxesWith("below.csv", "Y,-1,5");
        QTest::newRow("weight limit -1")
            << QStringList{loads, lighter}
            << lighter + ":2: the weight limit of container Y is not a number of 0 or more: '-1'";
        QTest::newRow("volume limit -1")
            << QStringList{loads, below} << below + ":2: the volume limit of container Y is negative: '-1'";
        // The parent folders do not exist, so saving fails after a plan is found. This failure is
        // still bad input, with status 2.
        QTest::newRow("output not writable")
            << QStringList{loads, boxes, "-o", dir.filePath("no/such/folder/out.csv")}
            << "could not be saved";
    }
    // Bad input: status 2, a message naming what is wrong (file and line).
    void badInput() {
        QFETCH(QStringList, args);
        QFETCH(QString, message);
        const Run r = plan(args);
        QCOMPARE(r.status, QProcess::NormalExit);
        QCOMPARE(r.exitCode, 2);
        // Also checks that standard output stays empty, so no partial results reach it before the
        // failure.
        QVERIFY2(QString::fromUtf8(r.err).contains(message), r.err.constData());
        QVERIFY(r.out.isEmpty());
    }

    void noAssignmentWithinTheTimeLimit() {
        const QString out = dir.filePath("late.csv");
        // --no-exact leaves the search without a proof, so the 0.2 s limit ends it.
        // provedImpossible runs the same two files without this flag and gets status 3 with a
        // reason.
        const Run r = plan({fixture("loads-big.csv"), fixture("containers-two-fives.csv"), "--no-exact",
                            "--time-limit", "0.2", "-o", out});
        // Running out of time shares exit code 1 with the refusals; the message on standard error
        // tells the two apart.
        QCOMPARE(r.exitCode, 1);
        QCOMPARE(QString::fromUtf8(r.err), QStringLiteral("No assignment found within 0.2 s.\n"));
        QVERIFY(!QFile::exists(out));
    }

    // The exact search's proof: status 3, the reason on standard error,
    // nothing written.
    void provedImpossible_data() {
        QTest::addColumn<QString>("loads");
        QTest::addColumn<QString>("containers");
        QTest::addColumn<QString>("reason");
        QTest::newRow("a load larger than every container")
            << "loads-big.csv"
            << "containers-two-fives.csv"
            << "is larger than the volume limit of every container that can still take a load.";
        QTest::newRow("pigeonhole")
            << "loads-15-of-51.csv"
            << "containers-10-of-100-3.csv"
            << "Within their volume limits the containers can take only 10 of the 15 loads.";
    }
    void provedImpossible() {
        QFETCH(QString, loads);
        QFETCH(QString, containers);
        QFETCH(QString, reason);
        const QString out = dir.filePath("impossible.csv");
        const Run r = plan({fixture(loads), fixture(containers), "-o", out});
        QCOMPARE(r.status, QProcess::NormalExit);
        // Status 3 is used only for a proof, which keeps it apart from 1 (refused, out of time or
        // stopped) and 2 (bad input).
        QCOMPARE(r.exitCode, 3);
        // The first line of standard error is fixed; the reason follows it, and its wording
        // depends on the files, so it is matched as a substring.
        QVERIFY2(r.err.startsWith("No assignment exists.\n"), r.err.constData());
        QVERIFY2(QString::fromUtf8(r.err).contains(reason), r.err.constData());
        QVERIFY(!QFile::exists(out));
    }

    // Ctrl+C ends the search cleanly: a message, status 1, nothing written;
    // as JSON, a document that says so.
    void interruptStopsCleanly_data() {
        QTest::addColumn<bool>("json");
        QTest::newRow("csv") << false;
        QTest::newRow("json") << true;
    }
    void interruptStopsCleanly() {
        QFETCH(bool, json);
        const QString out = dir.filePath("stopped.csv");
        // A stopped.csv left by an earlier row is removed, so the checks below see only this run's
        // output.
        QFile::remove(out);
        QProcess p;
        p.start(QStringLiteral(LOADRIX_PLAN_EXECUTABLE),
                QStringList{fixture("loads-big.csv"), fixture("containers-two-fives.csv"), "--no-exact", "-o",
                            out} +
                    (json ? QStringList{"--format", "json"} : QStringList{}));
        QVERIFY(p.waitForStarted());
        // Waits up to 20 s until the planner has installed its SIGINT handling. A signal sent
        // before that would get the default action and end the process with a crash status, not
        // the clean stop being tested.
        QTRY_VERIFY_WITH_TIMEOUT(catches(p.processId(), SIGINT), 20000);
        ::kill(pid_t(p.processId()), SIGINT);
        QVERIFY(p.waitForFinished(20000));
        QCOMPARE(p.exitStatus(), QProcess::NormalExit);
        QCOMPARE(p.exitCode(), 1);
        QCOMPARE(QString::fromUtf8(p.readAllStandardError()), QStringLiteral("Operation STOPPED!\n"));
        // The JSON row still writes a file, holding only the stopped status. The CSV row writes
        // none.
        if (json)
            QCOMPARE(QJsonDocument::fromJson(plat::readFileBytes(out)).object(),
                     QJsonObject({{"status", "stopped"}}));
        else
            QVERIFY(!QFile::exists(out));
    }

    // "-o -" writes the results to standard output, as command-line tools
    // do; no file named "-" is made.
    void dashIsStandardOutput() {
        const QStringList files = {fixture("sample-loads.csv"), fixture("sample-containers.csv"), "--seed",
                                   "7"};
        const Run toFile = plan(files + QStringList{"-o", dir.filePath("seven.csv")});
        // Runs in the temporary folder, so a file literally named "-" would be created there,
        // where the check below looks.
        const Run dash =
            plan(files + QStringList{"-o", "-"}, QProcessEnvironment::systemEnvironment(), dir.path());
        QCOMPARE(dash.exitCode, 0);
        QCOMPARE(dash.out, plat::readFileBytes(dir.filePath("seven.csv")));
        QVERIFY(!QFile::exists(dir.filePath("-")));
        // The report to standard output, the results to a file.
        const Run report = plan(files + QStringList{"-o", dir.filePath("eight.csv"), "--report", "-"});
        QCOMPARE(report.exitCode, 0);
        QVERIFY(report.out.startsWith("<!DOCTYPE html>"));
    }

    // The results and the report never go to one place: refused before any
    // search, nothing written.
    void resultsAndReportInOnePlaceAreRefused_data() {
        QTest::addColumn<QStringList>("args");
        const QString same = dir.filePath("same.csv");
        QTest::newRow("one file") << QStringList{"-o", same, "--report", same};
        // The "/./" spelling names the same file, so the check must compare places, not the text
        // of the paths.
        QTest::newRow("one file, two spellings")
            << QStringList{"-o", same, "--report", dir.path() + "/./same.csv"};
        // Without -o the results already go to standard output, as standardOutputWithoutAFile
        // shows, so "--report -" alone is a second use of it.
        QTest::newRow("standard output twice") << QStringList{"--report", "-"};
        QTest::newRow("standard output, named twice") << QStringList{"-o", "-", "--report", "-"};
    }
    void resultsAndReportInOnePlaceAreRefused() {
        QFETCH(QStringList, args);
        const Run r = plan(QStringList{fixture("sample-loads.csv"), fixture("sample-containers.csv")} + args);
        QCOMPARE(r.status, QProcess::NormalExit);
        QCOMPARE(r.exitCode, 2);
        QVERIFY2(QString::fromUtf8(r.err).contains(
                     "the results and the report would be written to the same place"),
                 r.err.constData());
        QVERIFY(r.out.isEmpty());
        // No other test writes same.csv, so its absence shows that the refusal came before any
        // file was opened for writing.
        QVERIFY(!QFile::exists(dir.filePath("same.csv")));
    }

    // The language of the locale where a translation ships (LANGUAGE first),
    // for the messages and the loading list; English otherwise.
    void speaksTheLocalesLanguage_data() {
        QTest::addColumn<QString>("variable");
        QTest::addColumn<QString>("value");
        QTest::addColumn<QString>("refusal");
        QTest::addColumn<QString>("heading");
        QTest::newRow("LANGUAGE=de") << "LANGUAGE"
                                     << "de"
                                     << "Bitte fügen Sie Ladungen hinzu!"
                                     << "Ladeliste";
        QTest::newRow("LC_MESSAGES=fr_FR.UTF-8") << "LC_MESSAGES"
                                                 << "fr_FR.UTF-8"
                                                 << "Veuillez ajouter des charges !"
                                                 << "Liste de chargement";
        QTest::newRow("LANGUAGE=tr") << "LANGUAGE"
                                     << "tr"
                                     << "Lütfen yük ekleyin!"
                                     << "Yükleme Listesi";
        QTest::newRow("no translation shipped") << "LANGUAGE"
                                                << "ja"
                                                << "Please add loads!"
                                                << "Loading List";
    }
    void speaksTheLocalesLanguage() {
        QFETCH(QString, variable);
        QFETCH(QString, value);
        QFETCH(QString, refusal);
        QFETCH(QString, heading);
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        // Clears every variable that could choose the language first, and sets LANG to a C locale,
        // so only the row's own variable decides. The "ja" row then falls back to English.
        for (const char* name : {"LANGUAGE", "LC_ALL", "LC_MESSAGES"}) env.remove(name);
        env.insert("LANG", "C.UTF-8");
        env.insert(variable, value);
        // A refusal checks the translated message on standard error; the planned run checks the
        // translated heading in the HTML report.
        const Run refused = plan({fixture("no-loads.csv"), fixture("container-3-3.csv")}, env);
        QCOMPARE(refused.exitCode, 1);
        QCOMPARE(QString::fromUtf8(refused.err), refusal + "\n");
        const Run planned = plan({fixture("sample-loads.csv"), fixture("sample-containers.csv"), "-o",
                                  dir.filePath("lang.csv"), "--report", "-"},
                                 env);
        QCOMPARE(planned.exitCode, 0);
        QVERIFY2(QString::fromUtf8(planned.out).contains("<h1>" + heading + "</h1>"),
                 planned.out.left(600).constData());
    }

    // A comma-separated file under a locale that separates by ";": the
    // message says which separator the locale expects and that LC_NUMERIC
    // chooses it.
    void separatorOfAnotherLocaleIsNamed() {
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        for (const char* name : {"LANGUAGE", "LC_ALL", "LC_MESSAGES", "LC_NUMERIC"}) env.remove(name);
        // The German locale supplies a field separator of ";" while the files use ",". LANGUAGE=en
        // keeps the messages in English, so the substrings below match.
        env.insert("LANG", "de_DE.UTF-8");
        env.insert("LANGUAGE", "en");
        const Run r = plan({fixture("sample-loads.csv"), fixture("sample-containers.csv")}, env);
        QCOMPARE(r.exitCode, 2);
        const QString err = QString::fromUtf8(r.err);
        // With no ";" in the line, the whole first row becomes the load's name, here the row's
        // five comma-separated fields joined as one.
        QVERIFY2(
            err.contains("sample-loads.csv:1: the volume of load BLOCK-01,290,150,150,6.525 is not a number"),
            qPrintable(err));
        QVERIFY2(err.contains("no \";\", the field separator of this locale, but \",\""), qPrintable(err));
        QVERIFY2(err.contains("LC_NUMERIC=C.UTF-8"), qPrintable(err));
        // The same file under a locale of its own separator plans.
        env.insert("LC_NUMERIC", "C.UTF-8");
        // Only LC_NUMERIC changes, which shows that it alone chooses the separator.
        QCOMPARE(plan({fixture("sample-loads.csv"), fixture("sample-containers.csv")}, env).exitCode, 0);
    }

    void helpAndVersion_data() {
        QTest::addColumn<QString>("option");
        QTest::addColumn<QString>("start");
        QTest::newRow("help") << "--help"
                              << "Usage: loadrix-plan LOADS.csv CONTAINERS.csv [-o RESULTS.csv]";
        QTest::newRow("version") << "--version"
                                 << "loadrix-plan 1.";
    }
    void helpAndVersion() {
        QFETCH(QString, option);
        QFETCH(QString, start);
        const Run r = plan({option});
        // Both options end with status 0. Only the start of standard output is compared, so the
        // rest of the help text and the version number after "1." can change freely.
        QCOMPARE(r.exitCode, 0);
        QVERIFY2(QString::fromUtf8(r.out).startsWith(start), r.out.constData());
    }

    // The rows the planner wrote, put into the window's results list, come
    // --fewest: as few containers as the loads allow, the same sentence as
    // the window's status on standard error, status 0 with the plan; proven
    // by the load limits or by the exact search, or at the time limit with
    // the bound it has.
    void fewestContainers_data() {
        QTest::addColumn<QString>("loads");
        QTest::addColumn<QString>("containers");
        QTest::addColumn<QStringList>("more");
        QTest::addColumn<QString>("sentence");
        QTest::addColumn<int>("used");
        QTest::newRow("load limits") << "loads-nine-tens.csv"
                                     << "containers-six-pairs.csv" << QStringList{}
                                     << "Success: 5 of 6 containers used (fewest possible)" << 5;
        QTest::newRow("the bounds prove") << "loads-six-needed.csv"
                                          << "containers-eight-14.csv" << QStringList{}
                                          << "Success: 6 of 8 containers used (fewest possible)" << 6;
        QTest::newRow("the exact search proves") << "loads-five-needed.csv"
                                                 << "containers-nine-10.03.csv" << QStringList{}
                                                 << "Success: 5 of 9 containers used (fewest possible)" << 5;
        QTest::newRow("time limit before a proof")
            << "loads-five-needed.csv"
            << "containers-five-sizes-near-10.csv" << QStringList{"--time-limit", "1"}
            << "Success: 5 of 9 containers used (at least 4 needed)" << 5;
    }
    void fewestContainers() {
        QFETCH(QString, loads);
        QFETCH(QString, containers);
        QFETCH(QStringList, more);
        QFETCH(QString, sentence);
        QFETCH(int, used);
        // Without -o the rows come on standard output, which usedContainers checks against both
        // files.
        const Run r = plan(QStringList{fixture(loads), fixture(containers), "--fewest"} + more);
        QCOMPARE(r.status, QProcess::NormalExit);
        QCOMPARE(r.exitCode, 0);
        // Standard error must hold exactly the status sentence and one line break.
        QCOMPARE(QString::fromUtf8(r.err), sentence + '\n');
        const QStringList names = usedContainers(r.out, fixture(loads), fixture(containers));
        // An error from usedContainers is a one-item list, so any row expecting more than one
        // container fails here.
        QCOMPARE(names.size(), used);
    }

    // --format json: one document in every outcome of a search, read back
    // here by a JSON parser; the plan in it keeps both limits and places
    // every load once.
    void jsonDocument_data() {
        QTest::addColumn<QStringList>("args");
        QTest::addColumn<int>("exitCode");
        QTest::addColumn<QString>("status");
        QTest::addColumn<int>("used");        // -1: no plan; 0: a plan of any count
        QTest::addColumn<int>("lowerBound");  // -1: none given
        QTest::newRow("fewest") << QStringList{fixture("loads-six-needed.csv"),
                                               fixture("containers-eight-14.csv"), "--fewest", "--format",
                                               "json"}
                                << 0 << "success" << 6 << 6;
        QTest::newRow("without --fewest") << QStringList{fixture("loads-nine-tens.csv"),
                                                         fixture("containers-six-pairs.csv"), "--format=json"}
                                          << 0 << "success" << 0 << 5;
        QTest::newRow("impossible") << QStringList{fixture("loads-big.csv"),
                                                   fixture("containers-two-fives.csv"), "--format", "json"}
                                    << 3 << "impossible" << -1 << -1;
        QTest::newRow("none in time") << QStringList{fixture("loads-big.csv"),
                                                     fixture("containers-two-fives.csv"),
                                                     "--no-exact",
                                                     "--time-limit",
                                                     "0.2",
                                                     "--format",
                                                     "json"}
                                      << 1 << "none-in-time" << -1 << -1;
    }
    // Parses standard output as a single JSON object for each outcome and checks that the status,
    // the reason, the containers and the lower bound appear exactly when the row says they should.
    // When there is a plan, it is checked against the containers file's limits and the loads
    // file's names.
    void jsonDocument() {
        QFETCH(QStringList, args);
        QFETCH(int, exitCode);
        QFETCH(QString, status);
        QFETCH(int, used);
        QFETCH(int, lowerBound);
        const Run r = plan(args);
        QCOMPARE(r.status, QProcess::NormalExit);
        QCOMPARE(r.exitCode, exitCode);
        // The parse error is checked explicitly, because a failed parse gives an empty object
        // whose missing fields could otherwise pass the checks below.
        QJsonParseError error{};
        const QJsonObject doc = QJsonDocument::fromJson(r.out, &error).object();
        QVERIFY2(error.error == QJsonParseError::NoError, qPrintable(error.errorString()));
        QCOMPARE(doc.value("status").toString(), status);
        QCOMPARE(doc.contains("reason"), status == QLatin1String("impossible"));
        if (status == QLatin1String("impossible"))
            QVERIFY(doc.value("reason").toString().contains(
                "is larger than the volume limit of every container"));
        QCOMPARE(doc.contains("containers"), used >= 0);
        // toInt(-1) returns -1 for a missing key, which matches rows that expect no lower bound.
        QCOMPARE(doc.value("lower_bound").toInt(-1), lowerBound);
        if (used < 0) return;
        const QJsonArray containers = doc.value("containers").toArray();
        QCOMPARE(doc.value("containers_used").toInt(), containers.size());
        if (used > 0) QCOMPARE(containers.size(), used);
        QVERIFY(containers.size() >= lowerBound);
        // Every row puts the loads file first and the containers file second, so args[0] and
        // args[1] name them.
        const QMap<QString, QPair<double, int>> limits = limitsOf(args[1]);
        QStringList placed;
        for (const QJsonValue& value : containers) {
            const QJsonObject box = value.toObject();
            const QString name = box.value("name").toString();
            QVERIFY2(limits.contains(name), qPrintable(name));
            QCOMPARE(box.value("volume_limit").toDouble(), limits[name].first);
            QCOMPARE(box.value("load_limit").toInt(), limits[name].second);
            const QJsonArray loads = box.value("loads").toArray();
            // A container listed in the plan must hold at least one load; its load_count and
            // loaded_volume must agree with its own list of loads.
            QVERIFY(!loads.isEmpty());
            QCOMPARE(box.value("load_count").toInt(), loads.size());
            QVERIFY(loads.size() <= limits[name].second);
            double sum = 0;
            for (const QJsonValue& load : loads) {
                sum += load.toObject().value("volume").toDouble();
                placed.append(load.toObject().value("name").toString());
            }
            // QCOMPARE on doubles compares fuzzily, so a reported total that differs from the
            // summed loads only by rounding still passes.
            QCOMPARE(box.value("loaded_volume").toDouble(), sum);
            QVERIFY(sum <= limits[name].first);
        }
        QStringList listed;
        for (const QStringList& row : rowsOf(plat::readFileBytes(args[0]))) listed.append(row[0]);
        placed.sort();
        listed.sort();
        QCOMPARE(placed, listed);
    }

    // Weights in the JSON document: each load's weight, each container's
    // weight limit (null for none) and loaded weight, all within the limit;
    // only weight decides which loads go together here.
    void weightsInTheJson() {
        // Here each container's weight limit is 1000, and both containers are filled to exactly
        // 1000, so weight is the limit that holds.
        const Run r =
            plan({fixture("loads-weights.csv"), fixture("containers-weights.csv"), "--format", "json"});
        QCOMPARE(r.exitCode, 0);
        const QJsonArray containers = QJsonDocument::fromJson(r.out).object().value("containers").toArray();
        QCOMPARE(containers.size(), 2);
        for (const QJsonValue& value : containers) {
            const QJsonObject box = value.toObject();
            QCOMPARE(box.value("weight_limit").toDouble(), 1000.0);
            double sum = 0;
            for (const QJsonValue& load : box.value("loads").toArray())
                sum += load.toObject().value("weight").toDouble();
            QCOMPARE(box.value("loaded_weight").toDouble(), sum);
            QCOMPARE(sum, 1000.0);
        }
        // Files without weights: the weight limit comes out as JSON null, not 0.
        const Run plain =
            plan({fixture("three-loads.csv"), fixture("container-3-3.csv"), "--format", "json"});
        QCOMPARE(plain.exitCode, 0);
        const QJsonObject first =
            QJsonDocument::fromJson(plain.out).object().value("containers").toArray().first().toObject();
        QVERIFY(first.value("weight_limit").isNull());
        // The default of -1 makes a missing loaded_weight fail instead of reading as 0.
        QCOMPARE(first.value("loaded_weight").toDouble(-1), 0.0);
    }

    // out of its Save Results as the very same bytes: header, separators,
    // quoting and line ends agree.
    void resultsMatchTheWindowsSaveResults_data() {
        QTest::addColumn<QString>("loads");
        QTest::addColumn<QString>("containers");
        QTest::newRow("sample") << "sample-loads.csv"
                                << "sample-containers.csv";
        QTest::newRow("names with separators and quotes") << "loads-quoted.csv"
                                                          << "containers-quoted.csv";
    }
    void resultsMatchTheWindowsSaveResults() {
        QFETCH(QString, loads);
        QFETCH(QString, containers);
        const QString fromPlan = dir.filePath("plan.csv"), fromWindow = dir.filePath("window.csv");
        // The planner writes its file first; its rows, without the header, are then fed to the
        // window's results list in the same order.
        const Run r = plan({fixture(loads), fixture(containers), "-o", fromPlan});
        QCOMPARE(r.exitCode, 0);
        const QList<QStringList> written = rowsOf(plat::readFileBytes(fromPlan));
        QVERIFY(written.size() > 1);

        StartedForm form;
        for (const QStringList& row : written.mid(1))
            part<ResultsModel>(form, "resultsModel")->addRow({row[0], row[1], row[2], row[3]});
        // Makes the window's save go to the second path; no message may be shown, and the two
        // files must match byte for byte, header and line ends included.
        io.nextSaveFiles = {fromWindow};
        form.saveResults();
        QVERIFY(io.messages.isEmpty());
        QCOMPARE(plat::readFileBytes(fromWindow), plat::readFileBytes(fromPlan));
    }
};

// Supplies main(), which creates the application object that StartedForm and the other widgets
// need before the test slots run.
QTEST_MAIN(TestPlan)
#include "tst_plan.moc"

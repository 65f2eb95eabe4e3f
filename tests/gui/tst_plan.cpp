// The command-line planner, run as the real executable.
#include <QProcess>
#include <QPushButton>
#include <QTemporaryDir>
#include <QtTest>
#include <csignal>

#include "core/exchange/csv.h"
#include "core/planning/tables.h"
#include "core/platform/textfile.h"
#include "core/startup.h"
#include "gui/exchange/commands.h"
#include "gui/mainwindow/appform.h"
#include "support/formparts.h"
#include "support/recordinguserio.h"
#include "support/startedform.h"

namespace {
QString fixture(const QString& name) {
    return QStringLiteral(LOADRIX_TEST_DATA "/plan/") + name;
}

struct Run {
    int exitCode = -1;
    QProcess::ExitStatus status = QProcess::CrashExit;
    QByteArray out, err;
};

Run plan(const QStringList& args) {
    QProcess p;
    p.start(QStringLiteral(LOADRIX_PLAN_EXECUTABLE), args);
    Run r;
    if (!p.waitForFinished(120000)) return r;
    r.exitCode = p.exitCode();
    r.status = p.exitStatus();
    r.out = p.readAllStandardOutput();
    r.err = p.readAllStandardError();
    return r;
}

// The results file as rows of fields, header first.
QList<QStringList> rowsOf(const QByteArray& bytes) {
    return exchange::parseCsv(QString::fromUtf8(bytes), QLatin1Char(','));
}

// True when the process has its own handler for sig (Linux: SigCgt mask).
bool catches(qint64 pid, int sig) {
    QFile status(QStringLiteral("/proc/%1/status").arg(pid));
    if (!status.open(QIODevice::ReadOnly)) return false;
    for (const QByteArray& line : status.readAll().split('\n'))
        if (line.startsWith("SigCgt:"))
            return (line.mid(7).trimmed().toULongLong(nullptr, 16) >> (sig - 1)) & 1;
    return false;
}
}  // namespace

class TestPlan : public QObject {
    Q_OBJECT
    plat::InstalledRecorder io;
    QTemporaryDir dir;

private slots:
    void init() { io.reset(); }

    // The sample: an assignment that places every load once and keeps every
    // container within both of its limits.
    void sampleIsPlannedWithinBothLimits() {
        const QString out = dir.filePath("sample.csv");
        const Run r = plan({fixture("sample-loads.csv"), fixture("sample-containers.csv"), "-o", out});
        QCOMPARE(r.status, QProcess::NormalExit);
        QCOMPARE(r.exitCode, 0);
        QVERIFY2(r.err.isEmpty(), r.err.constData());
        QVERIFY(r.out.isEmpty());
        const QList<QStringList> rows = rowsOf(plat::readFileBytes(out));
        QCOMPARE(rows.value(0),
                 QStringList({"Name of Container", "Name of Load", "Volume of Load", "Volume of Container"}));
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
    }
    // A refusal: its message on standard error, status 1, no results file.
    void checksRefuse() {
        QFETCH(QString, loads);
        QFETCH(QString, containers);
        QFETCH(QString, message);
        const QString out = dir.filePath("refused.csv");
        const Run r = plan({fixture(loads), fixture(containers), "-o", out});
        QCOMPARE(r.status, QProcess::NormalExit);
        QCOMPARE(r.exitCode, 1);
        QCOMPARE(QString::fromUtf8(r.err), message + "\n");
        QVERIFY(!QFile::exists(out));
    }

    void badInput_data() {
        QTest::addColumn<QStringList>("args");
        QTest::addColumn<QString>("message");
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
        const QString nan = loadsWith("nan.csv", "B,,,,NaN"), inf = loadsWith("inf.csv", "B,,,,INF"),
                      huge = loadsWith("huge.csv", "B,,,,1e309"), negative = loadsWith("negative.csv", "B,,,,-5"),
                      semicolons = loadsWith("semicolons.csv", "B;2;3;4;2,5");
        QTest::newRow("volume NaN") << QStringList{nan, boxes} << nan + ":2: the volume of load B is not a number of 0 or more: 'NaN'";
        QTest::newRow("volume INF") << QStringList{inf, boxes} << inf + ":2: the volume of load B is not a number";
        QTest::newRow("volume 1e309") << QStringList{huge, boxes} << huge + ":2: the volume of load B is not a number";
        QTest::newRow("volume -5") << QStringList{negative, boxes} << negative + ":2: the volume of load B is not a number of 0 or more: '-5'";
        QTest::newRow("separators of another locale")
            << QStringList{semicolons, boxes} << semicolons + ":2: the volume of load B;2;3;4;2 is not a number";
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
        QVERIFY2(QString::fromUtf8(r.err).contains(message), r.err.constData());
        QVERIFY(r.out.isEmpty());
    }

    void noAssignmentWithinTheTimeLimit() {
        const QString out = dir.filePath("late.csv");
        const Run r = plan({fixture("loads-big.csv"), fixture("containers-two-fives.csv"), "--no-exact",
                            "--time-limit", "0.2", "-o", out});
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
        QCOMPARE(r.exitCode, 3);
        QVERIFY2(r.err.startsWith("No assignment exists.\n"), r.err.constData());
        QVERIFY2(QString::fromUtf8(r.err).contains(reason), r.err.constData());
        QVERIFY(!QFile::exists(out));
    }

    // Ctrl+C ends the search cleanly: a message, status 1, nothing written.
    void interruptStopsCleanly() {
        const QString out = dir.filePath("stopped.csv");
        QProcess p;
        p.start(QStringLiteral(LOADRIX_PLAN_EXECUTABLE),
                {fixture("loads-big.csv"), fixture("containers-two-fives.csv"), "--no-exact", "-o", out});
        QVERIFY(p.waitForStarted());
        QTRY_VERIFY_WITH_TIMEOUT(catches(p.processId(), SIGINT), 20000);
        ::kill(pid_t(p.processId()), SIGINT);
        QVERIFY(p.waitForFinished(20000));
        QCOMPARE(p.exitStatus(), QProcess::NormalExit);
        QCOMPARE(p.exitCode(), 1);
        QCOMPARE(QString::fromUtf8(p.readAllStandardError()), QStringLiteral("Operation STOPPED!\n"));
        QVERIFY(!QFile::exists(out));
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
        QCOMPARE(r.exitCode, 0);
        QVERIFY2(QString::fromUtf8(r.out).startsWith(start), r.out.constData());
    }

    // The rows the planner wrote, put into the window's results list, come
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
        const Run r = plan({fixture(loads), fixture(containers), "-o", fromPlan});
        QCOMPARE(r.exitCode, 0);
        const QList<QStringList> written = rowsOf(plat::readFileBytes(fromPlan));
        QVERIFY(written.size() > 1);

        StartedForm form;
        for (const QStringList& row : written.mid(1))
            part<ResultsModel>(form, "Results")->addRow({row[0], row[1], row[2], row[3]});
        io.nextSaveFiles = {fromWindow};
        form.Button10Click();
        QVERIFY(io.messages.isEmpty());
        QCOMPARE(plat::readFileBytes(fromWindow), plat::readFileBytes(fromPlan));
    }
};

QTEST_MAIN(TestPlan)
#include "tst_plan.moc"

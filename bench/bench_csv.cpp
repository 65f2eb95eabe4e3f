// Times opening and saving full tables (999 rows) through the window's own
// commands, the dialogs answered in-process. Prints the median of several
// runs in milliseconds, and opening a 50 MB file of which only the first
// 999 lines fit the table, with the growth of the peak resident memory
// that opening it causes.
//
//   bench_csv [runs]        (default 21 runs; offscreen unless QT_QPA_PLATFORM is set)

#include <QApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <algorithm>
#include <cstdio>
#include <fstream>
#include <functional>
#include <string>

#include "bench/support/timing.h"
#include "core/startup.h"
#include "core/tables/gridcells.h"
#include "core/tables/results.h"
#include "gui/mainwindow/mainwindow.h"
#include "support/formparts.h"
#include "support/recordinguserio.h"
#include "support/startedform.h"

namespace {

// Mostly plain names, every tenth one needing quotes (separator, quote, line break).
QString nameFor(const char* kind, int row) {
    // The row number modulo 30 picks the name's form, so every tenth row needs CSV quoting: row 10
    // gives "Load 10, large", row 20 gives Load "20", row 30 puts a line break between "Load" and
    // "30", and row 7 gives "Load-7".
    const QString n = QString::number(row);
    switch (row % 30) {
        case 10:
            return QStringLiteral("%1 %2, large").arg(QLatin1String(kind), n);
        case 20:
            return QStringLiteral("%1 \"%2\"").arg(QLatin1String(kind), n);
        case 0:
            return QStringLiteral("%1\n%2").arg(QLatin1String(kind), n);
        default:
            return QStringLiteral("%1-%2").arg(QLatin1String(kind), n);
    }
}

// A field of /proc/self/status in KiB (VmRSS, VmHWM), -1 when unknown.
long statusKiB(const char* field) {
    // If the file cannot be opened, getline fails at once and the function returns -1. The same
    // happens when no line starts with the key.
    std::ifstream status("/proc/self/status");
    std::string line;
    // The colon makes the prefix test match only the exact field name, not a longer name that
    // begins the same way.
    const std::string key = std::string(field) + ":";
    // std::stol skips the spaces after the colon and stops at the " kB" suffix, so the number is
    // in KiB.
    while (std::getline(status, line))
        if (line.compare(0, key.size(), key) == 0) return std::stol(line.substr(key.size()));
    return -1;
}

// Sets the peak resident memory back to the current one (Linux 4.0 and later).
bool resetPeak() {
    std::ofstream clear("/proc/self/clear_refs");
    clear << "5";
    clear.flush();
    // The stream is flushed before it is tested, so a failed write shows up here as well as a
    // failed open. The caller then reports memory as not measurable.
    return bool(clear);
}

}  // namespace

int main(int argc, char** argv) {
    // Offscreen by default, so the window can show and repaint without a display.
    if (!qEnvironmentVariableIsSet("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    // HOME and XDG_CONFIG_HOME point into a temporary directory before QApplication is built, so
    // any settings the form writes go there. The directory is removed when the program ends.
    QTemporaryDir home;
    qputenv("HOME", home.path().toLocal8Bit());
    qputenv("XDG_CONFIG_HOME", (home.path() + "/.config").toLocal8Bit());
    QApplication app(argc, argv);
    // A missing or non-numeric argument gives toInt 0, which is raised to 1 run.
    const int runs = argc > 1 ? std::max(1, QByteArray(argv[1]).toInt()) : 21;

    // The recorder answers the file dialogs from nextSaveFiles and nextOpenFiles, and it collects
    // any messages shown.
    plat::InstalledRecorder io;
    StartedForm form;
    form.show();
    QCoreApplication::processEvents();
    // A fixed comma list separator and dot decimal separator decide how "75.5" and the
    // comma-bearing names are written and read back.
    form.context().formatSettings.listSeparator = QLatin1Char(',');
    form.context().formatSettings.decimalSeparator = QLatin1Char('.');

    // Every data row of all three tables is filled, so each save writes a full table.
    for (int r = 1; r <= GridCells::kDataRows; ++r) {
        part<GridModel>(form, "loadsModel")->setCell(0, r, nameFor("Load", r));
        part<GridModel>(form, "loadsModel")->setCell(1, r, QString::number(100 + r % 200));
        part<GridModel>(form, "loadsModel")->setCell(2, r, QString::number(50 + r % 150));
        part<GridModel>(form, "loadsModel")->setCell(3, r, QStringLiteral("75.5"));
        form.updateLoadVolume(r);
        part<GridModel>(form, "containersModel")->setCell(0, r, nameFor("Container", r));
        part<GridModel>(form, "containersModel")->setCell(1, r, QStringLiteral("10.5"));
        part<GridModel>(form, "containersModel")->setCell(2, r, QString::number(1 + r % 9));
        part<ResultsModel>(form, "resultsModel")
            ->addRow({nameFor("Container", r), nameFor("Load", r), QStringLiteral("1.1325"),
                      QStringLiteral("9.75")});
    }
    // Pending events are handled here, so the fill's queued work does not land inside the first
    // timing.
    QCoreApplication::processEvents();

    const QString loads = home.filePath("loads.csv");
    const QString containers = home.filePath("containers.csv");
    const QString results = home.filePath("results.csv");
    const auto events = [] { QCoreApplication::processEvents(); };

    std::printf("bench_csv: %d rows per table, %d runs each\n", GridCells::kDataRows, runs);
    // In each measure call, the first lambda queues the path the dialog will return and the second
    // is the command being measured.
    print("save loads (Button7)",
          measure(
              runs, [&] { io.nextSaveFiles = {loads}; }, [&] { form.saveLoads(); }));
    print("save containers (Button9)",
          measure(
              runs, [&] { io.nextSaveFiles = {containers}; }, [&] { form.saveContainers(); }));
    print("save results (Button10)",
          measure(
              runs, [&] { io.nextSaveFiles = {results}; }, [&] { form.saveResults(); }));
    // The opens run after the saves because they read back the files just written.
    print("open loads (Button6)",
          measure(
              runs, [&] { io.nextOpenFiles = {loads}; }, [&] { form.openLoads(); }));
    // Calling events() after the open adds the repaint that the open causes to the timed part.
    print("open loads, repaint included", measure(
                                              runs, [&] { io.nextOpenFiles = {loads}; },
                                              [&] {
                                                  form.openLoads();
                                                  events();
                                              }));
    print("open containers (Button8)",
          measure(
              runs, [&] { io.nextOpenFiles = {containers}; }, [&] { form.openContainers(); }));

    std::printf("file sizes: loads %lld bytes, containers %lld bytes, results %lld bytes\n",
                QFileInfo(loads).size(), QFileInfo(containers).size(), QFileInfo(results).size());
    // Any recorded message after the saves and opens ends the benchmark with exit code 1.
    if (!io.messages.isEmpty()) {
        std::printf("unexpected message: %s\n", qPrintable(io.messages.first().text));
        return 1;
    }

    // A 50 MB file: the first 999 lines are loaded, the rest only counted
    // for the warning, which ends the timed part.
    const QString big = home.filePath("big.csv");
    qint64 bigLines = 0;
    {
        QFile f(big);
        if (!f.open(QIODevice::WriteOnly)) return 1;
        QByteArray chunk;
        // The chunk holds 1000 CRLF lines, each with a quoted "a, b" field.
        for (int i = 0; i < 1000; ++i)
            chunk += "Load " + QByteArray::number(i) + ",120,80,75.5,0.7248,\"a, b\"\r\n";
        // Writing stops once the file reaches 50,000,000 bytes, so bigLines is always a multiple
        // of 1000.
        while (f.size() < 50LL * 1000 * 1000) {
            f.write(chunk);
            bigLines += 1000;
        }
    }
    // The peak memory of one open, from the resident memory just before it.
    io.messages.clear();
    io.nextOpenFiles = {big};
    // The peak is reset before VmRSS is read, so VmHWM afterwards shows the peak during this one
    // open.
    const bool peakReset = resetPeak();
    const long before = statusKiB("VmRSS");
    form.openLoads();
    const long peak = statusKiB("VmHWM");
    // A failed reset, or -1 from either read, gives the fallback line instead of a figure.
    if (peakReset && before >= 0 && peak >= 0)
        std::printf("open a 50 MB file: peak resident memory grew by %.1f MB\n",
                    double(peak - before) / 1024);
    else
        std::printf("open a 50 MB file: peak resident memory not measurable here\n");
    // A quarter of the runs, at least one: 21 runs gives 5.
    print("open a 50 MB file (Button6)", measure(
                                             std::max(1, runs / 4),
                                             [&] {
                                                 // Messages are cleared before every run, so only the
                                                 // last open's warning remains for the check below.
                                                 io.messages.clear();
                                                 io.nextOpenFiles = {big};
                                             },
                                             [&] { form.openLoads(); }));
    // With 1,000,000 lines written, for example, the expected message ends in "Lines not loaded:
    // 999001".
    const QString expected = QStringLiteral("Lines not loaded: %1").arg(bigLines - GridCells::kDataRows);
    if (io.messages.size() != 1 || !io.messages.first().text.endsWith(expected)) {
        std::printf("the 50 MB file was not reported as expected\n");
        return 1;
    }
    std::printf("50 MB file: %lld lines, %lld bytes\n", bigLines, QFileInfo(big).size());
    io.messages.clear();
    // The small loads file is reopened to confirm the table reloads after the oversized file.
    io.nextOpenFiles = {loads};
    form.openLoads();
    // Row 999 gives 999 % 30 = 9, so the expected name is "Load-999".
    if (part<GridModel>(form, "loadsModel")->cell(0, 999) != nameFor("Load", 999)) {
        std::printf("the loads did not come back\n");
        return 1;
    }
    return 0;
}

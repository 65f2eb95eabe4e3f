// Benchmarks of the calculation.
//
//   bench_calc speed [runs]      click on Calculate to "Success" on the sample data,
//                                against the draw-by-draw kernel alone (same seeds)
//   bench_calc stall [seconds]   999 loads x 999 containers: worst delay of a 10 ms
//                                timer on the UI thread while the search runs
//   bench_calc memory <seconds>  peak memory of a calculation stopped after <seconds>
//   bench_calc close [runs]      time from closing the window during a calculation to its end
//   bench_calc planted [runs]    a planted 200 x 10 table at 1 % spare (the random attempts
//                                miss it, the exact search's finder fills it): click to "Success"
//   bench_calc stallexact [s]    999 x 999 at exactly its limits with the exact search on (the
//                                finder searches on beside the attempts): worst UI-timer delay
#include <QApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QFile>
#include <QPushButton>
#include <QTimer>
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <ctime>
#include <random>
#include <vector>

#include "core/engine/calculation.h"
#include "core/startup.h"
#include "gui/mainwindow/mainwindow.h"
#include "support/calculation.h"
#include "support/drawbydraw.h"
#include "support/formparts.h"
#include "support/plantedtable.h"
#include "support/recordinguserio.h"
#include "support/startedform.h"

namespace {
double median(std::vector<double> v) {
    std::sort(v.begin(), v.end());
    return v[v.size() / 2];
}

// Runs the event loop, as the program does, until done() holds; checked
// every 2 ms rather than spinning on processEvents.
void waitUntil(const std::function<bool()>& done) {
    if (done()) return;
    QEventLoop loop;
    QTimer poll;
    QObject::connect(&poll, &QTimer::timeout, &loop, [&] {
        if (done()) loop.quit();
    });
    poll.start(2);
    loop.exec();
}

// Runs the event loop for 30 ms: pending paints and deferred deletes are done.
void settle() {
    QEventLoop loop;
    QTimer::singleShot(30, &loop, &QEventLoop::quit);
    loop.exec();
}

long vmValueKb(const char* key) {
    QFile f("/proc/self/status");
    if (!f.open(QIODevice::ReadOnly)) return -1;
    for (const QByteArray& line : f.readAll().split('\n'))
        if (line.startsWith(key)) return line.mid(int(strlen(key))).trimmed().split(' ').value(0).toLong();
    return -1;
}

int speed(int runs) {
    StartedForm form;
    if (!qEnvironmentVariableIsSet("BENCH_HIDDEN")) form.show();
    form.fillSample();
    std::vector<double> windowMs, kernelMs, searchMs;
    std::vector<std::int64_t> windowAttempts, kernelAttempts;
    for (int i = 0; i < runs; ++i) {
        const std::uint64_t seed = 1000 + std::uint64_t(i);
        // The kernel alone on a copy of the same tables.
        FixedTableSource src(part<GridModel>(form, "loadsModel")->cells(),
                             part<GridModel>(form, "containersModel")->cells());
        RandomSource random(seed);
        SearchKernel kernel(src, form.context().formatSettings, random);
        QElapsedTimer t;
        t.start();
        while (!kernel.attempt(18, 7)) {
        }
        kernelMs.push_back(double(t.nsecsElapsed()) / 1e6);
        kernelAttempts.push_back(kernel.attempts());

        // The same search from a click on the window's button, timed to the
        // moment the status bar says "Success"; the event loop runs as in the
        // program.
        // A user's click comes to a window that has painted the last result:
        // let it settle, as it would between two clicks.
        settle();
        Calculation::fixNextSeed(seed);
        std::int64_t attempts = 0;
        qint64 successAt = -1;
        QEventLoop loop;
        const auto c1 =
            QObject::connect(&form, &MainWindow::statusTextChanged, [&](int panel, const QString& text) {
                if (panel == 0 && text == QStringLiteral("Success")) successAt = t.nsecsElapsed();
            });
        const auto c2 = QObject::connect(&form, &MainWindow::calculationFinished, &loop, &QEventLoop::quit);
        t.restart();
        part<QPushButton>(form, "calculateButton")->click();
        Calculation* calc = form.calculation();
        const auto c3 = QObject::connect(calc, &Calculation::finished, [&] {
            attempts = calc->attemptsMade();
            searchMs.push_back(double(calc->searchNanoseconds()) / 1e6);
        });
        loop.exec();
        QObject::disconnect(c3);
        QObject::disconnect(c1);
        QObject::disconnect(c2);
        windowMs.push_back(double(successAt) / 1e6);
        windowAttempts.push_back(attempts);
        if (form.statusText(0) != QStringLiteral("Success")) {
            std::fprintf(stderr, "run %d did not succeed\n", i);
            return 1;
        }
    }
    const double k = median(kernelMs), w = median(windowMs);
    std::printf("sample data, %d runs with seeds 1000..%d\n", runs, 1000 + runs - 1);
    std::printf("  kernel alone : median %.2f ms (min %.2f, max %.2f)\n", k,
                *std::min_element(kernelMs.begin(), kernelMs.end()),
                *std::max_element(kernelMs.begin(), kernelMs.end()));
    std::printf("  click->Success: median %.2f ms (min %.2f, max %.2f)\n", w,
                *std::min_element(windowMs.begin(), windowMs.end()),
                *std::max_element(windowMs.begin(), windowMs.end()));
    std::printf("  of which the worker's search: median %.2f ms\n", median(searchMs));
    std::printf("  ratio of medians: %.3f\n", w / k);
    // The window's searchers draw other numbers than the kernel: the seeds
    // give each its own reproducible start, not the same attempts.
    const auto asDoubles = [](const std::vector<std::int64_t>& v) {
        return std::vector<double>(v.begin(), v.end());
    };
    std::printf("  attempts to success: kernel median %.0f, window median %.0f\n",
                median(asDoubles(kernelAttempts)), median(asDoubles(windowAttempts)));
    return 0;
}

// A planted table (see plantTable) in the window's tables.
void fillPlanted(MainWindow& form, int loads, int containers, double spare, int extra, std::uint64_t seed) {
    const PlantedTable t = plantTable(loads, containers, spare, extra, seed);
    Boxes boxes;
    for (size_t c = 0; c < t.limits.size(); ++c)
        boxes.append(
            {QString("C%1").arg(c + 1), QString::number(t.limits[c]), QString::number(t.loadLimits[c])});
    Loads rows;
    for (size_t i = 0; i < t.volumes.size(); ++i)
        rows.append({QString("L%1").arg(i + 1), QString::number(t.volumes[i], 'f', 3)});
    fill(form, rows, boxes);
}

int planted(int runs) {
    std::vector<double> windowMs;
    for (int i = 0; i < runs; ++i) {
        StartedForm form;
        if (!qEnvironmentVariableIsSet("BENCH_HIDDEN")) form.show();
        fillPlanted(form, 200, 10, 0.01, 2, 1 + std::uint64_t(i));
        settle();
        Calculation::fixNextSeed(2000 + std::uint64_t(i));
        QElapsedTimer t;
        qint64 successAt = -1;
        QEventLoop loop;
        QObject::connect(&form, &MainWindow::statusTextChanged, [&](int panel, const QString& text) {
            if (panel == 0 && text == QStringLiteral("Success")) successAt = t.nsecsElapsed();
        });
        QObject::connect(&form, &MainWindow::calculationFinished, &loop, &QEventLoop::quit);
        t.start();
        part<QPushButton>(form, "calculateButton")->click();
        loop.exec();
        const int rows = part<ResultsModel>(form, "resultsModel")->rowCount();
        if (successAt < 0 || rows != 200) {
            std::fprintf(stderr, "run %d: status \"%s\", %d rows\n", i, qPrintable(form.statusText(0)), rows);
            return 1;
        }
        windowMs.push_back(double(successAt) / 1e6);
    }
    std::printf("planted 200 x 10 at 1 %% spare, %d tables (seeds 1..%d)\n", runs, runs);
    std::printf("  click->Success: median %.1f ms (min %.1f, max %.1f); the finder joins at 250 ms\n",
                median(windowMs), *std::min_element(windowMs.begin(), windowMs.end()),
                *std::max_element(windowMs.begin(), windowMs.end()));
    return 0;
}

void fillLarge(MainWindow& form) {
    // The exact search proves this table impossible within moments and ends
    // the calculation; these figures are about the random searchers, so it
    // is switched off here (Calculation menu, as a user can).
    randomAttemptsOnly(form);
    // 999 loads and 999 containers that pass every check before the search
    // but can never all be placed: load 1 (volume 1.5) fits no container
    // (1.001 each), so the search runs until stopped and the calculator is
    // still there when it is read. The others (volume 1) go one per container.
    for (int r = 1; r <= 999; ++r) {
        part<GridModel>(form, "loadsModel")->setCell(0, r, QString("L%1").arg(r));
        part<GridModel>(form, "loadsModel")->setCell(1, r, r == 1 ? "150" : "100");
        part<GridModel>(form, "loadsModel")->setCell(2, r, "100");
        part<GridModel>(form, "loadsModel")->setCell(3, r, "100");
        form.updateLoadVolume(r);
        part<GridModel>(form, "containersModel")->setCell(0, r, QString("C%1").arg(r));
        part<GridModel>(form, "containersModel")->setCell(1, r, "1.001");
        part<GridModel>(form, "containersModel")->setCell(2, r, "2");
    }
}

// Clicks STOP on the running calculation and waits for its end; returns the
// attempts made until the click, or -1 when it had ended before.
std::int64_t stopCalculation(MainWindow& form) {
    if (!form.calculationActive()) {
        std::fprintf(stderr, "the calculation ended before it was stopped\n");
        return -1;
    }
    const std::int64_t attempts = form.calculation()->attemptsMade();
    part<QPushButton>(form, "calculateButton")->click();
    waitUntil([&] { return !form.calculationActive(); });
    return attempts;
}

int stall(int seconds, bool exact) {
    StartedForm form;
    form.show();
    if (exact)
        fillPlanted(form, 999, 999, 0.0, -1, 1);
    else
        fillLarge(form);
    QElapsedTimer clock;
    qint64 last = 0, worst = 0, worstAt = 0;
    std::vector<qint64> delays;
    QTimer timer;
    timer.setInterval(10);
    timer.setTimerType(Qt::PreciseTimer);
    QObject::connect(&timer, &QTimer::timeout, [&] {
        const qint64 now = clock.elapsed();
        delays.push_back(now - last - 10);
        if (now - last - 10 > worst) {
            worst = now - last - 10;
            worstAt = now;
        }
        last = now;
    });
    part<QPushButton>(form, "calculateButton")->click();
    waitUntil([&] { return part<QPushButton>(form, "calculateButton")->text() == QStringLiteral("STOP"); });
    clock.start();
    timer.start();
    // Edit a cell every 100 ms so the worker keeps refreshing its copy.
    QTimer editor;
    int n = 0;
    // The widths only: the volumes, which the search reads, stay as they are.
    QObject::connect(&editor, &QTimer::timeout,
                     [&] { part<GridModel>(form, "loadsModel")->setCell(1, 2 + (n++ % 998), "100"); });
    editor.start(100);
    waitUntil([&] { return clock.elapsed() > seconds * 1000; });
    const std::int64_t attempts = stopCalculation(form);
    if (attempts < 0) return 1;
    std::printf("999 loads x 999 containers, %s, %d s, %lld attempts, %d edits meanwhile\n",
                exact ? "exact search on (no spare volume)" : "random attempts alone", seconds,
                static_cast<long long>(attempts), n);
    std::sort(delays.begin(), delays.end());
    std::printf("  worst extra delay of a 10 ms UI timer: %lld ms (at %.2f s), 99th percentile %lld ms\n",
                static_cast<long long>(worst), double(worstAt) / 1000.0,
                static_cast<long long>(delays.empty() ? 0 : delays[delays.size() * 99 / 100]));
    return 0;
}

int closing(int runs) {
    std::vector<double> ms;
    for (int i = 0; i < runs; ++i) {
        auto* form = new StartedForm;
        form->show();
        fillLarge(*form);
        part<QPushButton>(*form, "calculateButton")->click();
        waitUntil([&] { return part<QPushButton>(*form, "calculateButton")->text() == QStringLiteral("STOP"); });
        QElapsedTimer t;
        t.start();
        form->close();
        delete form;
        ms.push_back(double(t.nsecsElapsed()) / 1e6);
    }
    std::printf("closing the window during a 999 x 999 calculation, %d runs: median %.2f ms, max %.2f ms\n",
                runs, median(ms), *std::max_element(ms.begin(), ms.end()));
    return 0;
}

int memory(int seconds) {
    StartedForm form;
    form.show();
    fillLarge(form);
    part<QPushButton>(form, "calculateButton")->click();
    QElapsedTimer clock;
    clock.start();
    long rssAt5 = -1;
    waitUntil([&] {
        if (rssAt5 < 0 && clock.elapsed() > 5000) rssAt5 = vmValueKb("VmRSS:");
        return clock.elapsed() > seconds * 1000;
    });
    const std::int64_t attempts = stopCalculation(form);
    if (attempts < 0) return 1;
    std::printf(
        "999 x 999 calculation stopped after %d s (%lld attempts): VmRSS %ld kB, VmHWM %ld kB, "
        "VmRSS at 5 s %ld kB\n",
        seconds, static_cast<long long>(attempts), vmValueKb("VmRSS:"), vmValueKb("VmHWM:"), rssAt5);
    return 0;
}
}  // namespace

void quietHandler(QtMsgType type, const QMessageLogContext&, const QString& msg) {
    // The offscreen platform's notes about window hints are noise here.
    if (msg.contains(QStringLiteral("propagateSizeHints")) || msg.contains(QStringLiteral("XDG_RUNTIME_DIR")))
        return;
    if (type != QtDebugMsg) std::fprintf(stderr, "%s\n", qPrintable(msg));
}

// With BENCH_TRACE set, every event the UI thread handles is timed, and each
// that takes over 5 ms is named as it ends, with its time on the CPU beside
// it: where the window waits.
class TracingApplication : public QApplication {
public:
    using QApplication::QApplication;
    bool notify(QObject* receiver, QEvent* event) override {
        if (!tracing) return QApplication::notify(receiver, event);
        QElapsedTimer t;
        t.start();
        timespec cpu0{}, cpu1{};
        clock_gettime(CLOCK_THREAD_CPUTIME_ID, &cpu0);
        const int type = event->type();
        const QByteArray name =
            receiver->metaObject()->className() + QByteArray(" ") + receiver->objectName().toUtf8();
        const bool result = QApplication::notify(receiver, event);
        const qint64 us = t.nsecsElapsed() / 1000;
        clock_gettime(CLOCK_THREAD_CPUTIME_ID, &cpu1);
        const qint64 cpuUs = (cpu1.tv_sec - cpu0.tv_sec) * 1000000 + (cpu1.tv_nsec - cpu0.tv_nsec) / 1000;
        if (us > 5000)
            std::fprintf(stderr, "  slow event: %lld us (%lld us on the CPU), type %d, %s\n",
                         static_cast<long long>(us), static_cast<long long>(cpuUs), type, name.constData());
        return result;
    }
    bool tracing = qEnvironmentVariableIsSet("BENCH_TRACE");
};

int main(int argc, char** argv) {
    if (!qEnvironmentVariableIsSet("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    qInstallMessageHandler(quietHandler);
    TracingApplication app(argc, argv);
    plat::InstalledRecorder io;
    const QString mode = argc > 1 ? QString(argv[1]) : QStringLiteral("speed");
    const int arg = argc > 2 ? atoi(argv[2]) : 0;
    if (mode == "speed") return speed(arg > 0 ? arg : 31);
    if (mode == "stall") return stall(arg > 0 ? arg : 10, false);
    if (mode == "stallexact") return stall(arg > 0 ? arg : 10, true);
    if (mode == "planted") return planted(arg > 0 ? arg : 11);
    if (mode == "memory") return memory(arg > 0 ? arg : 5);
    if (mode == "close") return closing(arg > 0 ? arg : 11);
    std::fprintf(stderr, "usage: bench_calc speed|stall|stallexact|memory|close|planted [n]\n");
    return 2;
}

// The about window's rain.
//
//   bench_about tick [ticks]    CPU time of one rain tick with the maximum of 5000 streams (2500 columns),
//                               drawn onto an image holding every cell, at 1x and 1.5x pixel density,
//                               and of the real window's tick; median and worst in milliseconds
//                               (default 400 ticks)
//   bench_about idle [seconds]  process CPU use while the about window is on screen and idle
//                               (default 10 s; run under xvfb-run for a real X server)

#include <QApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QTimer>
#include <algorithm>
#include <cstdio>
#include <ctime>
#include <vector>

#include "core/about/rain.h"
#include "core/startup.h"
#include "gui/about/aboutwindow.h"
#include "gui/about/rainimage.h"

namespace {

double cpuMs(clockid_t clock) {
    timespec ts{};
    clock_gettime(clock, &ts);
    return double(ts.tv_sec) * 1e3 + double(ts.tv_nsec) / 1e6;
}

void report(const char* what, std::vector<double> ms) {
    std::sort(ms.begin(), ms.end());
    std::printf("%-56s median %.3f ms  min %.3f  max %.3f  (%zu ticks)\n", what, ms[ms.size() / 2],
                ms.front(), ms.back(), ms.size());
}

// imageSize empty: an image holding every cell of the grid.
void tickAtScale(int ticks, qreal dpr, QSize imageSize = {}) {
    rain::MatrixRain rain;
    rain.setUpGrid(2500 * rain::kCharWidth, 413);
    RainImage surface;
    QFont font = QApplication::font();
    font.setPixelSize(10);
    if (imageSize.isEmpty())
        imageSize = QSize(rain.columns() * rain::kCharWidth, (rain.rows() + 2) * rain::kCharHeight);
    surface.reset(imageSize, dpr, font, QStringLiteral("tvn"));
    std::vector<double> ms;
    for (int i = 0; i < ticks; ++i) {
        const double t0 = cpuMs(CLOCK_THREAD_CPUTIME_ID);
        rain.tick(surface);
        ms.push_back(cpuMs(CLOCK_THREAD_CPUTIME_ID) - t0);
    }
    char label[128];
    std::snprintf(label, sizeof label, "tick, %d streams, %dx%d image, dpr %.1f", rain.streamCount(),
                  imageSize.width(), imageSize.height(), dpr);
    report(label, ms);
}

const ProgramNames kNames{QStringLiteral("Loadrix"), QStringLiteral("1.0"),
                          QStringLiteral("TORVANE - Loadrix")};

int tick(int ticks) {
    tickAtScale(ticks, 1.0);
    tickAtScale(ticks, 1.5);
    // The same streams over the window's own image: the arithmetic, with
    // most cells off the image.
    tickAtScale(ticks, 1.0, QSize(446, 374));
    AboutWindow box(kNames);
    box.rainTimer->stop();
    std::vector<double> ms;
    for (int i = 0; i < ticks; ++i) {
        const double t0 = cpuMs(CLOCK_THREAD_CPUTIME_ID);
        box.rainTick();
        ms.push_back(cpuMs(CLOCK_THREAD_CPUTIME_ID) - t0);
    }
    char label[128];
    std::snprintf(label, sizeof label, "window tick, %d streams (no paint)", box.rain().streamCount());
    report(label, ms);
    return 0;
}

int idle(int seconds) {
    auto* box = new AboutWindow(kNames);
    box->show();
    // The event loop waits as the program's does; one second to settle first.
    QEventLoop settle;
    QTimer::singleShot(1000, &settle, &QEventLoop::quit);
    settle.exec();
    const int tick0 = box->rain().tickNumber();
    const double cpu0 = cpuMs(CLOCK_PROCESS_CPUTIME_ID);
    QElapsedTimer wall;
    wall.start();
    QEventLoop run;
    QTimer::singleShot(seconds * 1000, Qt::PreciseTimer, &run, &QEventLoop::quit);
    run.exec();
    const double cpu = cpuMs(CLOCK_PROCESS_CPUTIME_ID) - cpu0;
    std::printf("idle about window (%s), %d ticks: CPU %.0f ms in %.1f s = %.2f %% of one core\n",
                qPrintable(QGuiApplication::platformName()), box->rain().tickNumber() - tick0, cpu,
                double(wall.elapsed()) / 1e3, 100.0 * cpu / double(wall.elapsed()));
    delete box;
    return 0;
}

}  // namespace

int main(int argc, char** argv) {
    if (!qEnvironmentVariableIsSet("QT_QPA_PLATFORM") && !qEnvironmentVariableIsSet("DISPLAY"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    const QString mode = argc > 1 ? QString::fromLocal8Bit(argv[1]) : QStringLiteral("tick");
    const int n = argc > 2 ? std::max(1, QString::fromLocal8Bit(argv[2]).toInt()) : 0;
    if (mode == QLatin1String("tick")) return tick(n ? n : 400);
    if (mode == QLatin1String("idle")) return idle(n ? n : 10);
    std::fprintf(stderr, "usage: bench_about tick [ticks] | idle [seconds]\n");
    return 2;
}

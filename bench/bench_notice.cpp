// How long the window waits when the update check's important notice comes
// up with the largest text an answer can carry (a line of almost 1 MiB).
//
//   bench_notice [runs] [uncut]
//
// A 5 ms timer runs on the user-interface thread; the notice is raised the
// way the program raises it (cut to its excerpt unless "uncut" is given) and
// closed as soon as it is up. Reported: the longest gap between two ticks
// while the box came up. Target: under 50 ms.
#include <QApplication>
#include <QElapsedTimer>
#include <QTimer>
#include <QWidget>
#include <algorithm>
#include <cstdio>
#include <cstring>

#include "core/online/updatecheck.h"
#include "gui/platform/userio.h"

int main(int argc, char* argv[]) {
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    const int runs = argc > 1 ? std::max(1, std::atoi(argv[1])) : 5;
    const bool uncut = argc > 2 && std::strcmp(argv[2], "uncut") == 0;

    QString line;
    while (line.size() < 1000000) line += QStringLiteral("All users must update now. ");
    const QString shown = uncut ? line.left(100000) : NoticeExcerpt(line);

    double worstOfAll = 0;
    for (int run = 0; run < runs; ++run) {
        QElapsedTimer clock;
        clock.start();
        qint64 lastTick = 0, worst = 0;
        QTimer ticker;
        ticker.setInterval(5);
        QObject::connect(&ticker, &QTimer::timeout, [&] {
            const qint64 now = clock.elapsed();
            worst = std::max(worst, now - lastTick);
            lastTick = now;
        });
        QTimer closer;
        closer.setInterval(1);
        QObject::connect(&closer, &QTimer::timeout, [&] {
            QWidget* w = QApplication::activeModalWidget();
            if (w && w->isVisible()) w->close();
        });
        ticker.start();
        closer.start();
        QTimer::singleShot(20, [&] {
            plat::userIO().messageBox(nullptr, shown, QStringLiteral("IMPORTANT"), plat::MsgIcon::Warning,
                                      plat::MbOk);
            QTimer::singleShot(30, &app, &QCoreApplication::quit);
        });
        lastTick = clock.elapsed();
        app.exec();
        std::printf("run %d: %d characters shown, longest wait %lld ms\n", run + 1, int(shown.size()), worst);
        worstOfAll = std::max(worstOfAll, double(worst));
    }
    std::printf("important notice (%s): worst wait over %d runs %.0f ms (target < 50 ms)\n",
                uncut ? "100 KB uncut" : "excerpt", runs, worstOfAll);
    return 0;
}

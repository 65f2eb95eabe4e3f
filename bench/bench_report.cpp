// Times the loading list. Two plans: 999 loads in 40 containers (a few left
// unplaced, so the report lists them too), and 999 loads in 750 containers
// (about 70 pages), in every shipped language. For each: the median of
// several runs in milliseconds for the HTML the core makes (what
// loadrix-plan --report writes) and for the whole PDF at once (HTML, page
// layout with the blocks kept together, PDF), and the pages. Then the
// window's Export PDF as a user starts it (the HTML from the plan, the pages
// laid out and painted on their thread, the file written): its time to the
// file and the longest the window's event loop went without a turn (a 10 ms
// timer's largest gap), which is what a user sees as a frozen window.
//
//   bench_report [runs]        (default 7 runs; offscreen unless QT_QPA_PLATFORM is set)
//   LOADRIX_REPORT_PDF_DIR=DIR bench_report 1     also keeps each PDF in DIR, for a look

#include <QApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QTimer>
#include <QWidget>
#include <algorithm>
#include <cstdio>
#include <functional>

#include "bench/support/timing.h"
#include "core/i18n/catalogue.h"
#include "core/report/loadinglist.h"
#include "core/tables/tables.h"
#include "gui/report/reportcommands.h"
#include "support/recordinguserio.h"

namespace {

// 999 loads; load i goes to container i % containers + 1, but for the last
// `unplaced`. Each container's limit is a little above what it holds, so
// its fill reads as most plans do.
report::ReportInput plan(int containers, int unplaced) {
    const plat::FormatSettings fs;
    report::ReportInput in;
    in.title = QStringLiteral("TORVANE - Loadrix");
    in.status = QStringLiteral("Operation STOPPED!");
    in.made = QDateTime::currentDateTime();
    in.formatSettings = fs;
    in.loads = GridCells(tables::kLoadColumns);
    in.containers = GridCells(tables::kContainerColumns);
    const int loads = GridCells::kDataRows;
    QVector<double> loaded(containers + 1, 0);
    QVector<qint64> count(containers + 1, 0);
    for (int r = 1; r <= loads; ++r) {
        const QString w = QString::number(100 + r % 97), l = QString::number(120 + r % 53),
                      h = QString::number(80 + r % 41);
        in.loads.ref(tables::kLoadName, r) =
            QStringLiteral("LOAD-%1 <%2>").arg(r, 3, 10, QChar('0')).arg(r % 7);
        in.loads.ref(tables::kWidth, r) = w;
        in.loads.ref(tables::kLength, r) = l;
        in.loads.ref(tables::kHeight, r) = h;
        in.loads.ref(tables::kVolume, r) = tables::volumeText(w, l, h, fs);
        if (r > loads - unplaced) continue;
        const int c = r % containers + 1;
        loaded[c] += tables::loadVolume(in.loads, r, fs);
        ++count[c];
    }
    QVector<double> limit(containers + 1, 0);
    for (int c = 1; c <= containers; ++c) {
        limit[c] = std::ceil(loaded[c] * (1.0 + (c % 13) / 100.0) + 1);
        in.containers.ref(tables::kContainerName, c) =
            QStringLiteral("Container-%1").arg(c, 3, 10, QChar('0'));
        in.containers.ref(tables::kVolumeLimit, c) = plat::floatToStr(limit[c], fs);
        in.containers.ref(tables::kLoadLimit, c) = QString::number(count[c] + 2);
    }
    for (int r = 1; r <= loads - unplaced; ++r) {
        const int c = r % containers + 1;
        in.rows.append(ResultRow{in.containers.at(tables::kContainerName, c),
                                 in.loads.at(tables::kLoadName, r), in.loads.at(tables::kVolume, r),
                                 plat::floatToStr(loaded[c], fs)});
        in.fills.append(ContainerFill{loaded[c], limit[c], count[c] + 2, count[c]});
    }
    return in;
}

int pdfPages(const QByteArray& pdf) {
    // Each page object names its type once.
    return int(pdf.count("/Type /Page\n") + pdf.count("/Type /Page\r") + pdf.count("/Type /Page "));
}

// The window's Export PDF from the plan to the file, while a 10 ms timer
// ticks: the time taken and the longest gap between two ticks.
struct Export {
    double ms = 0;
    double longestGap = 0;
    qint64 bytes = 0;
};
Export exportAsTheWindowDoes(const report::ReportInput& in, const QString& file) {
    plat::RecordingUserIO io;
    plat::ScopedUserIO scoped(&io);
    io.nextSaveFiles = {file};
    QWidget window;
    window.resize(400, 300);
    window.show();
    QElapsedTimer clock, sinceTick;
    qint64 longest = 0;
    QTimer ticker;
    ticker.setInterval(10);
    QObject::connect(&ticker, &QTimer::timeout, [&] {
        longest = std::max(longest, sinceTick.nsecsElapsed());
        sinceTick.restart();
    });
    QCoreApplication::processEvents();
    ticker.start();
    sinceTick.start();
    clock.start();
    // As MainWindow::exportLoadingListPdf: the HTML of the listed plan on the
    // window's thread, then the command.
    QString lastFile;
    report::exportPdfCommand(&window, report::loadingListHtml(in), in.title, QDate::currentDate(), lastFile);
    Export out;
    out.ms = clock.nsecsElapsed() / 1e6;
    longest = std::max(longest, sinceTick.nsecsElapsed());
    out.longestGap = longest / 1e6;
    out.bytes = QFileInfo(file).size();
    if (!io.messages.isEmpty()) std::printf("  message: %s\n", qPrintable(io.messages[0].text));
    return out;
}

}  // namespace

int main(int argc, char* argv[]) {
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    const int runs = argc > 1 ? std::max(1, atoi(argv[1])) : 7;
    QTemporaryDir dir;
    const QList<QPair<QString, QString>> languages = {{"English", ""},
                                                      {"German", "German.lang.txt"},
                                                      {"French", "French.lang.txt"},
                                                      {"Spanish", "Spanish.lang.txt"},
                                                      {"Turkish", "Turkish.lang.txt"}};
    for (const int containers : {40, 750}) {
        const report::ReportInput in = plan(containers, containers == 40 ? 5 : 0);
        std::printf("\nplan: %lld loads listed, %lld placed, %d containers\n",
                    static_cast<long long>(tables::entryCount(in.loads)), static_cast<long long>(in.rows.size()),
                    containers);
        for (const auto& [language, file] : languages) {
            if (containers == 40 && !file.isEmpty()) continue;
            ResetLanguage();
            if (!file.isEmpty()) LoadLanguageIn(QStringLiteral(LOADRIX_SOURCE_DIR "/Languages"), file, 1033);
            std::printf("%s:\n", qPrintable(language));
            QString html;
            print("  HTML of the loading list (core)", measure(runs, [&] { html = report::loadingListHtml(in); }));
            QByteArray pdf;
            print("  PDF at once (HTML, layout, PDF), A4", measure(runs, [&] {
                      pdf = report::pdfOf(report::loadingListHtml(in), QPageSize::A4, in.title);
                  }));
            std::printf("  HTML %lld characters; PDF %lld bytes, %d pages\n", static_cast<long long>(html.size()),
                        static_cast<long long>(pdf.size()), pdfPages(pdf));
            // For a look: LOADRIX_REPORT_PDF_DIR=/tmp/lists keeps each PDF.
            if (const QString keep = qEnvironmentVariable("LOADRIX_REPORT_PDF_DIR"); !keep.isEmpty()) {
                QFile out(QStringLiteral("%1/loadinglist-%2-%3.pdf").arg(keep).arg(containers).arg(language));
                if (out.open(QIODevice::WriteOnly)) out.write(pdf);
            }
            QVector<double> times, gaps;
            for (int i = 0; i < runs; ++i) {
                const Export e = exportAsTheWindowDoes(in, dir.filePath(QStringLiteral("list-%1.pdf").arg(i)));
                times.append(e.ms);
                gaps.append(e.longestGap);
            }
            std::sort(times.begin(), times.end());
            std::sort(gaps.begin(), gaps.end());
            std::printf("  Export PDF as the window does: median %.1f ms (%.1f..%.1f); longest UI gap median "
                        "%.1f ms, worst %.1f ms\n",
                        times[times.size() / 2], times.front(), times.back(), gaps[gaps.size() / 2], gaps.back());
        }
    }
    return 0;
}

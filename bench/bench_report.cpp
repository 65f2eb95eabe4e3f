// Times the loading list of a full plan: 999 loads in 40 containers (a few
// left unplaced, so the report lists them too). Prints the median of several
// runs in milliseconds for the HTML the core makes (what loadrix-plan
// --report writes) and for the whole PDF export of the window (HTML, page
// layout with the blocks kept together, PDF), and the PDF's pages.
//
//   bench_report [runs]        (default 7 runs; offscreen unless QT_QPA_PLATFORM is set)

#include <QApplication>
#include <QElapsedTimer>
#include <algorithm>
#include <cstdio>
#include <functional>

#include "bench/support/timing.h"
#include "core/report/loadinglist.h"
#include "core/tables/tables.h"
#include "gui/report/reportcommands.h"

namespace {

// 999 loads; load i goes to container i % 40 + 1, but for the last five.
report::ReportInput fullPlan() {
    const plat::FormatSettings fs;
    report::ReportInput in;
    in.title = QStringLiteral("TORVANE - Loadrix");
    in.status = QStringLiteral("Operation STOPPED!");
    in.made = QDateTime::currentDateTime();
    in.formatSettings = fs;
    in.loads = GridCells(tables::kLoadColumns);
    in.containers = GridCells(tables::kContainerColumns);
    const int containers = 40, loads = GridCells::kDataRows;
    for (int c = 1; c <= containers; ++c) {
        in.containers.ref(tables::kContainerName, c) =
            QStringLiteral("Container-%1").arg(c, 2, 10, QChar('0'));
        in.containers.ref(tables::kVolumeLimit, c) = QStringLiteral("150");
        in.containers.ref(tables::kLoadLimit, c) = QStringLiteral("30");
    }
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
        if (r > loads - 5) continue;
        const int c = r % containers + 1;
        loaded[c] += tables::loadVolume(in.loads, r, fs);
        ++count[c];
    }
    for (int r = 1; r <= loads - 5; ++r) {
        const int c = r % containers + 1;
        in.rows.append(ResultRow{in.containers.at(tables::kContainerName, c),
                                 in.loads.at(tables::kLoadName, r), in.loads.at(tables::kVolume, r),
                                 plat::floatToStr(loaded[c], fs)});
        in.fills.append(ContainerFill{loaded[c], 150, 30, count[c]});
    }
    return in;
}

}  // namespace

int main(int argc, char* argv[]) {
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    const int runs = argc > 1 ? std::max(1, atoi(argv[1])) : 7;
    const report::ReportInput in = fullPlan();
    std::printf("plan: %lld loads listed, %lld placed, 40 containers\n",
                static_cast<long long>(tables::entryCount(in.loads)), static_cast<long long>(in.rows.size()));

    QString html;
    print("HTML of the loading list (core)", measure(runs, [&] { html = report::loadingListHtml(in); }));
    QByteArray pdf;
    print("PDF export (HTML, layout, PDF), A4",
          measure(runs, [&] { pdf = report::pdfOf(report::loadingListHtml(in), QPageSize::A4, in.title); }));
    std::printf("HTML %lld characters; PDF %lld bytes\n", static_cast<long long>(html.size()),
                static_cast<long long>(pdf.size()));
    return 0;
}

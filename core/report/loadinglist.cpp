/*
 * Builds the loading-list report in three steps: loadingListOf matches the plan rows against the
 * load and container tables, loadingListHtml writes the matched plan as one HTML document, and
 * loadingListParts cuts that document back into its blocks. loadingListOf ties each plan row to a
 * load-table row by name and volume text. It merges plan rows of one container name and equal
 * figures into one container, and orders those containers by their container-table row.
 * loadingListParts finds the blocks only by the exact marker texts below, so loadingListHtml must
 * write kBodyStart, kBlockStart and kBodyEnd verbatim.
 */
#include "core/report/loadinglist.h"

#include <QHash>
#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>

#include "core/i18n/catalogue.h"
#include "core/platform/widesum.h"
#include "core/tables/tables.h"

namespace report {

namespace {

// Where a block of the report begins and the body ends. Every text put into
// the HTML is escaped, so neither can occur inside one.
const QString kBlockStart = QStringLiteral("<div class=\"container\">");
// Includes the newline because loadingListHtml writes exactly this text, and loadingListParts
// looks for it by exact search.
const QString kBodyStart = QStringLiteral("<body>\n");
const QString kBodyEnd = QStringLiteral("</body>");

QString esc(const QString& text) {
    return text.toHtmlEscaped();
}

QString tr(const char* english) {
    return Translate(QString::fromUtf8(english));
}

// A cell text as a number in fs; the text itself (escaped) when it is none.
QString numberCell(const QString& text, const plat::FormatSettings& fs) {
    // Parses the cell in fs and writes it back in fs, so the same number reads alike in every
    // cell; a text that is no number, an empty cell among them, is shown as it stands.
    double v = 0;
    if (plat::tryStrToFloat(text, v, fs)) return esc(plat::floatToStr(v, fs));
    return esc(text);
}

// Rows of a table by their name cell, in table order.
QHash<QString, QVector<qint64>> rowsByName(const GridCells& cells, qint64 count, int nameColumn) {
    QHash<QString, QVector<qint64>> out;
    // Table rows count from 1. Rows sharing a name are appended in ascending order, so each
    // candidate list is in table order; an empty name is a key like any other.
    for (qint64 r = 1; r <= count; ++r) out[cells.at(nameColumn, r)].append(r);
    return out;
}

// The first row of candidates not taken yet that fits, else the first not
// taken at all; 0 when every one is taken. The row found is taken.
template <typename Fits>
qint64 takeRow(const QVector<qint64>& candidates, QVector<char>& taken, Fits fits) {
    // Example: candidates {3, 5, 8} with 3 taken, where 5 does not fit and 8 does, gives 8; if 8
    // did not fit either, 5. taken is indexed by row number, so callers size it to count + 1.
    qint64 any = 0;
    for (qint64 r : candidates) {
        if (taken[r]) continue;
        if (fits(r)) {
            taken[r] = 1;
            return r;
        }
        if (!any) any = r;
    }
    if (any) taken[any] = 1;
    return any;
}

// The raw bytes of the double, so two fills merge only when their figures are bit for bit the
// same.
QByteArray bitsOf(double v) {
    return QByteArray(reinterpret_cast<const char*>(&v), sizeof v);
}

// Width of the filled part of a bar in percent, 0 to 100, at the fill's
// precision: a bar is full only for a full container.
double barPercent(const ContainerFill& fill) {
    // An empty result from fillPercent draws an empty bar. The clamp keeps the two cell widths
    // within 0 to 100, and they always add up to 100.
    return std::clamp(fillPercent(fill).value_or(0.0), 0.0, 100.0);
}

QString barHtml(const ContainerFill& fill) {
    const double filled = barPercent(fill);
    // Percent widths written with a point, whatever the user's format: this
    // is markup, not a text to read.
    const auto cell = [](double percent, const char* colour) {
        return QStringLiteral("<td width=\"%1%\" bgcolor=\"%2\" style=\"background-color:%2\">&nbsp;</td>")
            .arg(QString::number(percent, 'f', 1), QLatin1String(colour));
    };
    QString out = QStringLiteral(
        "<table class=\"bar\" width=\"100%\" cellspacing=\"0\" cellpadding=\"0\" border=\"0\" "
        "style=\"border-collapse:collapse; font-size:6pt\"><tr>");
    // At 0 only the grey cell is written and at 100 only the blue one, so no zero-width cell
    // appears. 37.5 gives a blue cell of "37.5" and a grey one of "62.5".
    if (filled > 0) out += cell(filled, "#3b78c3");
    if (filled < 100) out += cell(100 - filled, "#dcdcdc");
    out += QStringLiteral("</tr></table>");
    return out;
}

QString loadsTableHeader() {
    QString out = QStringLiteral("<thead><tr>");
    // The Name column is left-aligned and the four figure columns right-aligned; each label is
    // translated first, then escaped.
    for (const char* h : {"Name", "Width", "Length", "Height", "Volume"})
        out += QStringLiteral("<th align=\"%1\" bgcolor=\"#eeeeee\">%2</th>")
                   .arg(std::strcmp(h, "Name") == 0 ? QStringLiteral("left") : QStringLiteral("right"),
                        esc(tr(h)));
    out += QStringLiteral("</tr></thead>");
    return out;
}

QString loadRowHtml(const GridCells& loads, qint64 row, const QString& name, const QString& volume,
                    const plat::FormatSettings& fs) {
    // For row 0, no table row left for that name, the dimension cells stay empty, but the name and
    // the listed volume are still shown.
    QString out = QStringLiteral("<tr><td class=\"name\">") + esc(name) + QStringLiteral("</td>");
    for (int col : {tables::kWidth, tables::kLength, tables::kHeight})
        out += QStringLiteral("<td align=\"right\">") +
               (row > 0 ? numberCell(loads.at(col, row), fs) : QString()) + QStringLiteral("</td>");
    out += QStringLiteral("<td align=\"right\">") + numberCell(volume, fs) + QStringLiteral("</td></tr>");
    return out;
}

QString openLoadsTable() {
    return QStringLiteral(
               "<table class=\"loads\" width=\"100%\" border=\"1\" cellspacing=\"0\" cellpadding=\"3\" "
               "style=\"border-collapse:collapse; border-color:#999999\">") +
           loadsTableHeader();
}

QString labelValueRow(const QString& label, const QString& value) {
    return QStringLiteral("<tr><td>") + esc(label) + QStringLiteral("</td><td><b>") + esc(value) +
           QStringLiteral("</b></td></tr>");
}

}  // namespace

LoadingList loadingListOf(const ReportInput& in) {
    const plat::FormatSettings& fs = in.formatSettings;
    LoadingList out;
    out.loadsListed = tables::entryCount(in.loads);
    out.containersListed = tables::entryCount(in.containers);
    out.totalLoadVolume = tables::totalLoadVolume(in.loads, fs);
    // The report shows weights when either table carries any.
    out.weighed = tables::hasWeights(in.loads, true) || tables::hasWeights(in.containers, false);
    if (out.weighed) out.totalLoadWeight = tables::totalLoadWeight(in.loads, fs);
    // Counts plan rows, not the table rows they were matched to.
    out.loadsPlaced = in.rows.size();

    // Loads: each plan row to one row of the load table.
    const QHash<QString, QVector<qint64>> loadRows = rowsByName(in.loads, out.loadsListed, tables::kLoadName);
    // Each table volume is written once in fs. Index 0 is unused, so the vector lines up with
    // 1-based rows.
    QVector<QString> volumeTexts(out.loadsListed + 1);
    for (qint64 r = 1; r <= out.loadsListed; ++r)
        volumeTexts[r] = plat::floatToStr(tables::loadVolume(in.loads, r, fs), fs);
    QVector<char> loadTaken(out.loadsListed + 1, 0);

    // Containers: plan rows of one name and the same figures are one container.
    struct Group {
        ReportContainer container;
        qint64 tableRow = 0;
        qsizetype firstSeen = 0;
    };
    QVector<Group> groups;
    QHash<QByteArray, qsizetype> groupOf;
    // Fills are used only when there is exactly one per plan row; otherwise the container figures
    // come from the plan's column 3 and the container table.
    const bool haveFills = in.fills.size() == in.rows.size();
    for (qsizetype i = 0; i < in.rows.size(); ++i) {
        const ResultRow& row = in.rows[i];
        // The zero byte separates the name from the figures after it, so a name cannot run into
        // its figures and match another key. Rows with equal keys merge even when they are not
        // adjacent in the plan.
        QByteArray key = row[0].toUtf8() + '\0';
        if (haveFills) {
            const ContainerFill& f = in.fills[i];
            key += bitsOf(f.loadedVolume) + bitsOf(f.volumeLimit) + QByteArray::number(f.loadLimit);
        } else {
            key += row[3].toUtf8();
        }
        auto it = groupOf.find(key);
        if (it == groupOf.end()) {
            Group g;
            g.container.name = row[0];
            if (haveFills) g.container.fill = in.fills[i];
            g.firstSeen = i;
            // groups.size() taken before the append is the index the new group gets.
            it = groupOf.insert(key, groups.size());
            groups.append(g);
        }
        ReportLoad load;
        load.name = row[1];
        load.volume = row[2];
        const QString listed = row[2];
        // A name missing from the table gives an empty candidate list, and so row 0.
        load.row = takeRow(loadRows.value(row[1]), loadTaken, [&](qint64 r) {
            double v = 0;
            // The listed text may be in another format than the table's now.
            return volumeTexts[r] == listed ||
                   (plat::tryStrToFloat(listed, v, fs) && plat::floatToStr(v, fs) == volumeTexts[r]);
        });
        groups[*it].container.loads.append(load);
    }

    // Each container to its row of the container table, for the order.
    const QHash<QString, QVector<qint64>> boxRows =
        rowsByName(in.containers, out.containersListed, tables::kContainerName);
    QVector<char> boxTaken(out.containersListed + 1, 0);
    // Groups take container rows in first-seen order. With fills, a row fits only when its volume
    // limit equals the group's exactly; without fills, the first untaken row of the name is taken.
    for (Group& g : groups) {
        const double limit = g.container.fill.volumeLimit;
        g.tableRow = takeRow(boxRows.value(g.container.name), boxTaken, [&](qint64 r) {
            return !haveFills || tables::containerVolumeLimit(in.containers, r, fs) == limit;
        });
        if (!haveFills) {
            double loaded = 0;
            // The loaded volume is read from the group's first plan row; 0 is its starting value.
            plat::tryStrToFloat(in.rows[g.firstSeen][3], loaded, fs);
            g.container.fill =
                containerFillAt(in.containers, g.tableRow, loaded, g.container.loads.size(), fs);
        }
    }
    // Groups with a table row come in table order. Matched rows are unique, so ties occur only
    // among unmatched groups (rank max), which go last in plan order.
    std::stable_sort(groups.begin(), groups.end(), [](const Group& a, const Group& b) {
        const auto rank = [](const Group& g) {
            return g.tableRow > 0 ? g.tableRow : std::numeric_limits<qint64>::max();
        };
        if (rank(a) != rank(b)) return rank(a) < rank(b);
        return a.firstSeen < b.firstSeen;
    });
    for (Group& g : groups) {
        // A sum that can pass a double's range becomes infinity here; totalText below writes it
        // out.
        out.totalVolumeLimitUsed += g.container.fill.volumeLimit;
        out.containers.append(std::move(g.container));
    }
    // Load-table rows that no plan row claimed.
    for (qint64 r = 1; r <= out.loadsListed; ++r)
        if (!loadTaken[r]) out.notPlaced.append(r);
    return out;
}

QString loadingListHtml(const ReportInput& in) {
    const plat::FormatSettings& fs = in.formatSettings;
    const LoadingList list = loadingListOf(in);
    const auto num = [&](double v) { return plat::floatToStr(v, fs); };
    const auto count = [](qint64 n) { return QString::number(n); };
    // A total of finite volumes past a double's range is stated as the
    // number it is, not as "INF": the terms are added again at a wider scale.
    const auto totalText = [&](double total, const auto& addTerms) {
        if (std::isfinite(total)) return num(total);
        plat::WideSum sum;
        addTerms(sum);
        return sum.text(fs);
    };
    const QString ofFormat = tr("%s of %s");

    QString h;
    // Only an estimate of the size; the string grows past it when needed.
    h.reserve(2000 + 200 * in.rows.size());
    const QString heading = tr("Loading List");
    // The opening written at the end of this head is exactly kBodyStart.
    h += QStringLiteral("<!DOCTYPE html>\n<html><head><meta charset=\"utf-8\">\n<title>") + esc(in.title) +
         QStringLiteral(" - ") + esc(heading) +
         QStringLiteral(
             "</title>\n<style>\n"
             "body { font-family: sans-serif; font-size: 10pt; }\n"
             "div.container { page-break-inside: avoid; }\n"
             "td.name { white-space: pre-wrap; }\n"
             "</style></head>\n<body>\n");
    h += QStringLiteral("<h1>") + esc(heading) + QStringLiteral("</h1>\n");
    // The date and time are written in the input's locale, not in the number format fs.
    h += QStringLiteral("<p>") + esc(in.title) + QStringLiteral("<br>") +
         esc(in.locale.toString(in.made.date(), QLocale::LongFormat) + QLatin1Char(' ') +
             in.locale.toString(in.made.time(), QLocale::ShortFormat)) +
         QStringLiteral("</p>\n");

    // Summary.
    h += QStringLiteral("<h2>") + esc(tr("Summary")) + QStringLiteral("</h2>\n");
    h += QStringLiteral("<table class=\"summary\" cellspacing=\"0\" cellpadding=\"2\">\n");
    h += labelValueRow(tr("Loads placed"),
                       formatArgs(ofFormat, {count(list.loadsPlaced), count(list.loadsListed)}));
    // Used counts the merged containers; listed counts the container table's entries.
    h += labelValueRow(tr("Containers used"),
                       formatArgs(ofFormat, {count(list.containers.size()), count(list.containersListed)}));
    h += labelValueRow(tr("Total volume of the loads"), totalText(list.totalLoadVolume, [&](plat::WideSum& sum) {
                           for (qint64 r = 1; r <= list.loadsListed; ++r)
                               sum += tables::loadVolume(in.loads, r, fs);
                       }));
    h += labelValueRow(tr("Total volume limit of the containers used"),
                       totalText(list.totalVolumeLimitUsed, [&](plat::WideSum& sum) {
                           for (const ReportContainer& c : list.containers) sum += c.fill.volumeLimit;
                       }));
    if (list.weighed)
        h += labelValueRow(tr("Total weight of the loads"),
                           formatArgs(tr("%s kg"), {totalText(list.totalLoadWeight, [&](plat::WideSum& sum) {
                                          for (qint64 r = 1; r <= list.loadsListed; ++r)
                                              sum += tables::loadWeight(in.loads, r, fs);
                                      })}));
    // The status is already translated, so it skips tr but is still escaped by labelValueRow.
    if (!in.status.isEmpty()) h += labelValueRow(tr("Status"), in.status);
    h += QStringLiteral("</table>\n");
    // True when a listed load was left unclaimed or the plan has fewer rows than loads listed.
    if (!list.complete())
        h += QStringLiteral("<p class=\"stopped\" style=\"color:#b00000\"><b>") +
             esc(tr("The calculation ended before every load was placed.")) + QStringLiteral("</b></p>\n");

    // One block per container, from its heading to the end of its loads;
    // kept on one page where it fits.
    for (const ReportContainer& c : list.containers) {
        const ContainerFill& f = c.fill;
        // Each container block opens with kBlockStart, and loadingListParts cuts there; everything
        // before the first one forms the heading-and-summary block.
        h += kBlockStart + QLatin1Char('\n');
        h += QStringLiteral("<h2 style=\"margin-top:16px\">") + esc(c.name) + QStringLiteral("</h2>\n");
        // One line of figures that wraps only between them: each label and
        // its value hold together.
        QStringList figures;
        const auto figure = [&](const char* label, const QString& value) {
            // Spaces become &nbsp; after escaping, so the only break points are the plain spaces
            // that end the join separator.
            figures.append(esc(tr(label)).replace(QLatin1Char(' '), QStringLiteral("&nbsp;")) +
                           QStringLiteral(":&nbsp;<b>") +
                           esc(value).replace(QLatin1Char(' '), QStringLiteral("&nbsp;")) +
                           QStringLiteral("</b>"));
        };
        figure("Volume Limit", num(f.volumeLimit));
        figure("Load Limit", count(f.loadLimit));
        figure("Loads", formatArgs(ofFormat, {count(c.loads.size()), count(f.loadLimit)}));
        figure("Loaded Volume", num(f.loadedVolume));
        figure("Fill", formatArgs(tr("%s %%"), {fillPercentText(f, fs)}));
        // The loaded weight against the limit, where the plan has weights.
        if (list.weighed) {
            // A weight limit of INFINITY means no limit: only the loaded weight is shown, and no
            // weight fill.
            figure("Loaded Weight",
                   f.weightLimit == INFINITY
                       ? formatArgs(tr("%s kg"), {num(f.loadedWeight)})
                       : formatArgs(tr("%s of %s kg"), {num(f.loadedWeight), num(f.weightLimit)}));
            if (f.weightLimit != INFINITY)
                figure("Weight Fill", formatArgs(tr("%s %%"), {weightFillPercentText(f, fs)}));
        }
        h += QStringLiteral("<p class=\"figures\">") +
             figures.join(QStringLiteral("&nbsp;&nbsp;&nbsp;&nbsp; ")) + QStringLiteral("</p>\n");
        h += barHtml(f);
        h += QLatin1Char('\n') + openLoadsTable() + QLatin1Char('\n');
        // Loads appear in the results list's order; a load with row 0 shows only its name and
        // listed volume.
        for (const ReportLoad& load : c.loads)
            h += loadRowHtml(in.loads, load.row, load.name, load.volume, fs) + QLatin1Char('\n');
        h += QStringLiteral("</table>\n</div>\n");
    }

    if (!list.notPlaced.isEmpty()) {
        h += kBlockStart + QLatin1Char('\n');
        h += QStringLiteral("<h2 class=\"notplaced\" style=\"margin-top:16px\">") +
             esc(tr("Loads not placed")) + QStringLiteral("</h2>\n");
        h += openLoadsTable() + QLatin1Char('\n');
        for (qint64 r : list.notPlaced)
            h += loadRowHtml(in.loads, r, in.loads.at(tables::kLoadName, r), in.loads.at(tables::kVolume, r),
                             fs) +
                 QLatin1Char('\n');
        h += QStringLiteral("</table>\n</div>\n");
    }
    // No newline before kBodyEnd, so the tail loadingListParts cuts is exactly "</body></html>\n".
    h += kBodyEnd + QStringLiteral("</html>\n");
    return h;
}

LoadingListParts loadingListParts(const QString& html) {
    LoadingListParts out;
    const qsizetype body = html.indexOf(kBodyStart);
    qsizetype end = html.lastIndexOf(kBodyEnd);
    // With no body, or its end before its start, the whole text becomes one block, and head and
    // tail stay empty.
    if (body < 0 || end < body) {
        out.blocks.append(html);
        return out;
    }
    // head keeps "<body>\n", so head + block + tail is a document of its own.
    out.head = html.left(body + kBodyStart.size());
    out.tail = html.mid(end);
    qsizetype from = body + kBodyStart.size();
    while (from < end) {
        // Searching from from + 1 skips the marker at from itself. For a body "H S <div A> <div B>
        // </body>", the blocks are "H S", "<div A>" and "<div B>"; a marker found past end is
        // clipped to end.
        qsizetype next = html.indexOf(kBlockStart, from + 1);
        if (next < 0 || next > end) next = end;
        out.blocks.append(html.mid(from, next - from));
        from = next;
    }
    return out;
}

}  // namespace report

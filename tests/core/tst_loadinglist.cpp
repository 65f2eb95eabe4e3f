// The loading list: the report of a listed plan, as HTML.
#include <QRegularExpression>
#include <QtTest>

#include "core/engine/listing.h"
#include "core/i18n/catalogue.h"
#include "core/platform/widesum.h"
#include "core/report/loadinglist.h"
#include "core/tables/gridmodel.h"
#include "core/tables/sample.h"
#include "core/tables/tables.h"

namespace {
// Checks the HTML loading list that the report code renders from a plan. Each test fills load and
// container tables, planOf turns a list of row numbers per container into a plan, and inputFor
// lists that plan into a report input with a fixed title, status, time and locale. blocksOf cuts
// the rendered HTML at each h2 heading, and loadNamesIn pulls the name cells of one block, so
// assertions can target a single container's section. The helpers keep no state; only the loaded
// language is shared, and cleanup resets it after every test.
const QString kShipped = QStringLiteral(LOADRIX_SOURCE_DIR "/Languages");

// A plan over the load table: per container (in table order) the load rows it takes.
QVector<LoadedContainer> planOf(const GridCells& loads, const QVector<QVector<int>>& assignment,
                           const plat::FormatSettings& fs) {
    // Row numbers are table rows as the tests write them, starting at 1. Each load's volume is
    // read with the given format settings, so a comma-decimal table parses in the comma row, and
    // it is added to the container's loaded volume and load count. An empty row list yields a
    // container with no loads and zero volume, and containers keep their assignment order.
    QVector<LoadedContainer> plan;
    for (const QVector<int>& rows : assignment) {
        LoadedContainer box;
        for (int r : rows) {
            const double v = tables::loadVolume(loads, r, fs);
            box.loads.append({loads.at(tables::kLoadName, r), v});
            box.loadedVolume += v;
            ++box.loadCount;
        }
        plan.append(box);
    }
    return plan;
}

report::ReportInput inputFor(const GridCells& loads, const GridCells& containers,
                             const QVector<QVector<int>>& assignment, const plat::FormatSettings& fs) {
    // The container count passed in is the number of assignment entries, so empty entries count as
    // well: the stopped plan's {{1, 3}, {}} reports 1 of 2 containers used.
    const planning::Listing listing = planning::listAssignment(
        planOf(loads, assignment, fs), std::int32_t(assignment.size()), containers, fs);
    report::ReportInput in;
    // Title, status, timestamp and US-English locale are fixed so the rendered text, date
    // included, is the same on every machine; tests that need another title or status overwrite
    // the field afterwards.
    in.title = QStringLiteral("TORVANE - Loadrix");
    in.status = QStringLiteral("Success");
    in.made = QDateTime(QDate(2024, 5, 17), QTime(14, 30));
    in.locale = QLocale(QLocale::English, QLocale::UnitedStates);
    in.formatSettings = fs;
    // Rows and fills come from the listing, while both raw tables are passed too, from which the
    // report prints each load's dimensions.
    in.rows = listing.rows;
    in.fills = listing.fills;
    in.loads = loads;
    in.containers = containers;
    return in;
}

// A sample plan found by hand: every container within both limits.
const QVector<QVector<int>> kSamplePlan = {{9, 11},      {6, 3, 12}, {1, 17, 7}, {8, 14},
                                           {13, 18, 16}, {5, 10},    {4, 2, 15}};

// The blocks of the report: the text from each container's heading to the next one.
QMap<QString, QString> blocksOf(const QString& html) {
    QMap<QString, QString> out;
    // Heading text must contain no '<'. Escaped names meet this because the report writes '<' as
    // an entity, but a heading holding markup would not start a block.
    static const QRegularExpression heading(QStringLiteral("<h2[^>]*>([^<]*)</h2>"));
    QList<QRegularExpressionMatch> found;
    for (auto it = heading.globalMatch(html); it.hasNext();) found.append(it.next());
    for (qsizetype i = 0; i < found.size(); ++i) {
        // Each block runs from the end of its heading to the start of the next heading, and the
        // last block runs to the end of the document. Text before the first heading is dropped,
        // and of two headings with the same text only the later block is kept.
        const qsizetype end = i + 1 < found.size() ? found[i + 1].capturedStart() : html.size();
        out[found[i].captured(1)] = html.mid(found[i].capturedEnd(), end - found[i].capturedEnd());
    }
    return out;
}

// The load names of a block, in order.
QStringList loadNamesIn(const QString& block) {
    QStringList out;
    // Only cells written exactly as a td with class "name" count, so a block without such cells,
    // like the Summary, yields an empty list.
    static const QRegularExpression name(QStringLiteral("<td class=\"name\">([^<]*)</td>"));
    for (auto it = name.globalMatch(block); it.hasNext();) out.append(it.next().captured(1));
    return out;
}
}  // namespace

class TestLoadingList : public QObject {
    Q_OBJECT

private slots:
    // Runs after every test function and data row, so a language file loaded by
    // everyTextIsTranslated cannot replace the English labels the other tests search for.
    void cleanup() { ResetLanguage(); }

    // The sample plan: every load once, under its container, with its
    // dimensions; the figures of each container and of the whole in the
    // user's number format.
    void samplePlan_data() {
        // Each row renders the same plan with another decimal mark; expected figures are written
        // with '.' and rewritten by n.
        QTest::addColumn<QChar>("decimal");
        QTest::newRow("point") << QChar('.');
        QTest::newRow("comma") << QChar(',');
    }
    void samplePlan() {
        QFETCH(QChar, decimal);
        // When the decimal mark is a comma the second separator becomes ';', so the two separators
        // never coincide.
        const plat::FormatSettings fs{decimal, decimal == QLatin1Char(',') ? QChar(';') : QChar(',')};
        GridModel loads(tables::kLoadColumns), containers(tables::kContainerColumns);
        // The tables are filled with the same settings that later read them back through
        // loadVolume.
        planning::writeSampleValues(loads, containers, fs);
        // Figures hold together with no-break spaces; read them as spaces.
        const QString html =
            report::loadingListHtml(inputFor(loads.cells(), containers.cells(), kSamplePlan, fs))
                .replace("&nbsp;", " ");
        // Turns an expected figure into the row's notation, e.g. "8.1345" becomes "8,1345" in the
        // comma row.
        const auto n = [&](const char* text) { return QString::fromLatin1(text).replace('.', decimal); };

        // QMap keys come out sorted, not in document order; the expected list matches because
        // "Container-0…" sorts before "Summary". It shows exactly seven container blocks and one
        // summary.
        const QMap<QString, QString> blocks = blocksOf(html);
        QCOMPARE(blocks.keys(), QStringList({"Container-01", "Container-02", "Container-03", "Container-04",
                                             "Container-05", "Container-06", "Container-07", "Summary"}));
        QStringList all;
        for (int c = 0; c < kSamplePlan.size(); ++c) {
            QStringList expected;
            for (int r : kSamplePlan[c])
                expected.append(QStringLiteral("BLOCK-%1").arg(r, 2, 10, QChar('0')));
            // The single "0" prefix covers Container-01 to Container-07, the seven entries of the
            // plan.
            const QString block = blocks.value(QStringLiteral("Container-0%1").arg(c + 1));
            QCOMPARE(loadNamesIn(block), expected);
            all += expected;
        }
        all.sort();
        // 18 names with no duplicates removed shows that every load of the plan occurs exactly
        // once across the blocks.
        QCOMPARE(all.size(), 18);
        QCOMPARE(all.removeDuplicates(), 0);
        // The summary has no name cells, so no load is listed there.
        QVERIFY(loadNamesIn(blocks.value("Summary")).isEmpty());

        // Container-01 takes BLOCK-09 (290 x 170 x 165, 8.1345) and BLOCK-11.
        const QString first = blocks.value("Container-01");
        // The volume cell is the product of the three dimensions scaled down: 290 × 170 × 165 =
        // 8,134,500, a million times 8.1345. Matching the whole run of cells also fixes the column
        // order: name, three dimensions, volume.
        QVERIFY(first.contains(QStringLiteral("<td class=\"name\">BLOCK-09</td><td align=\"right\">290</td>"
                                              "<td align=\"right\">170</td><td align=\"right\">165</td>"
                                              "<td align=\"right\">") +
                               n("8.1345") + "</td>"));
        QVERIFY(first.contains("<b>" + n("10.5") + "</b>"));    // volume limit
        QVERIFY(first.contains("<b>4</b>"));                    // load limit
        QVERIFY(first.contains("<b>2 of 4</b>"));               // loads of the limit
        QVERIFY(first.contains("<b>" + n("10.413") + "</b>"));  // loaded volume
        // Fill is loaded volume over the limit: 10.413 / 10.5 = 0.9917…, shown as 99.2. The other
        // load, BLOCK-11, makes up 10.413 − 8.1345 = 2.2785.
        QVERIFY(first.contains("<b>" + n("99.2") + " %</b>"));  // fill
        QVERIFY(first.contains("width=\"99.2%\""));             // the bar, to scale
        QVERIFY(blocks.value("Container-05").contains("<b>" + n("85.7") + " %</b>"));
        QVERIFY(blocks.value("Container-05").contains("width=\"85.7%\""));
        // The bar has a filled part and a remaining part: 85.7 + 14.3 = 100, so both widths follow
        // the displayed figure.
        QVERIFY(blocks.value("Container-05").contains("width=\"14.3%\""));

        const QString summary = blocks.value("Summary");
        // The summary counts placed loads and used containers as "X of Y": here all 18 loads and
        // all 7 containers.
        QVERIFY(summary.contains("<b>18 of 18</b>"));
        QVERIFY(summary.contains("<b>7 of 7</b>"));
        // The total load volume and the summed limits of the used containers, both printed with
        // the row's decimal mark.
        QVERIFY(summary.contains("<b>" + n("69.91125") + "</b>"));
        QVERIFY(summary.contains("<b>" + n("73.5") + "</b>"));
        QVERIFY(summary.contains("<b>Success</b>"));
        QVERIFY(html.contains("May 17, 2024"));
        // With every load placed, neither the not-placed list nor the early-end notice appears.
        QVERIFY(!html.contains("Loads not placed"));
        QVERIFY(!html.contains("The calculation ended"));
    }

    // The results list sorted by another column: the containers still come
    // in the order of the container table, the loads in the list's order.
    void sortedListKeepsContainerOrder() {
        const plat::FormatSettings fs;
        GridModel loads(tables::kLoadColumns), containers(tables::kContainerColumns);
        planning::writeSampleValues(loads, containers, fs);
        report::ReportInput in = inputFor(loads.cells(), containers.cells(), kSamplePlan, fs);
        // Reversing the rows and fills mimics a results list sorted on another column.
        std::reverse(in.rows.begin(), in.rows.end());
        std::reverse(in.fills.begin(), in.fills.end());
        const QMap<QString, QString> blocks = blocksOf(report::loadingListHtml(in));
        // Within a container the loads follow the list's order, so BLOCK-11 now comes before
        // BLOCK-09.
        QCOMPARE(loadNamesIn(blocks.value("Container-01")), QStringList({"BLOCK-11", "BLOCK-09"}));
        const QString html = report::loadingListHtml(in);
        // Headings keep the container table's order even though the last rows now come first in
        // the list.
        QVERIFY(html.indexOf(">Container-01<") < html.indexOf(">Container-07<"));
    }

    // Names print as written: markup in a name is text, in every place.
    void namesAreEscaped() {
        const plat::FormatSettings fs;
        GridCells loads(tables::kLoadColumns), containers(tables::kContainerColumns);
        // The names hold '<', '>', '&' and '"', the characters HTML must escape; the same test
        // puts them in a container name and the title.
        const QStringList names = {"<b>&", "a \"quoted\" <i>name</i>"};
        for (int r = 1; r <= 2; ++r) {
            loads.ref(tables::kLoadName, r) = names[r - 1];
            for (int c : {tables::kWidth, tables::kLength, tables::kHeight}) loads.ref(c, r) = "100";
            loads.ref(tables::kVolume, r) = "1";
        }
        containers.ref(tables::kContainerName, 1) = "C&<1>";
        containers.ref(tables::kVolumeLimit, 1) = "5";
        containers.ref(tables::kLoadLimit, 1) = "3";
        // Only row 1 is planned, yet row 2's name must still appear escaped, so escaping also
        // covers loads outside every container.
        report::ReportInput in = inputFor(loads, containers, {{1}}, fs);
        in.title = "A&B <Ltd>";
        const QString html = report::loadingListHtml(in);
        QVERIFY(html.contains("<td class=\"name\">&lt;b&gt;&amp;</td>"));
        QVERIFY(html.contains(">C&amp;&lt;1&gt;</h2>"));
        QVERIFY(html.contains("A&amp;B &lt;Ltd&gt;"));
        QVERIFY(html.contains("<td class=\"name\">a &quot;quoted&quot; &lt;i&gt;name&lt;/i&gt;</td>"));
        // No raw markup from a name survives anywhere in the document.
        QVERIFY(!html.contains("<b>&<") && !html.contains("<i>name"));
    }

    // A plan stopped before success says so, and lists the loads it did
    // not place after every container. Of two loads of one name, the one
    // whose volume the plan lists is the placed one.
    void stoppedPlanListsTheLoadsNotPlaced() {
        const plat::FormatSettings fs;
        GridCells loads(tables::kLoadColumns), containers(tables::kContainerColumns);
        // Columns are filled by index 0 to 4 from the load table's column order. The fourth value
        // (100 to 400) and the volume (1 to 4) differ per row, which tells the two X rows apart in
        // the report.
        const QList<QStringList> rows = {{"A", "100", "100", "100", "1"},
                                         {"X", "100", "100", "200", "2"},
                                         {"X", "100", "100", "300", "3"},
                                         {"B", "100", "100", "400", "4"}};
        for (int r = 1; r <= rows.size(); ++r)
            for (int c = 0; c < 5; ++c) loads.ref(c, r) = rows[r - 1][c];
        for (int r = 1; r <= 2; ++r) {
            containers.ref(tables::kContainerName, r) = QStringLiteral("C%1").arg(r);
            containers.ref(tables::kVolumeLimit, r) = "4";
            containers.ref(tables::kLoadLimit, r) = "2";
        }
        // C1 takes A and the X of volume 3; C2 stays empty.
        report::ReportInput in = inputFor(loads, containers, {{1, 3}, {}}, fs);
        in.status = "Operation STOPPED!";
        const QString html = report::loadingListHtml(in).replace("&nbsp;", " ");
        const QMap<QString, QString> blocks = blocksOf(html);
        // C2 holds no loads and gets no block of its own.
        QCOMPARE(blocks.keys(), QStringList({"C1", "Loads not placed", "Summary"}));
        QCOMPARE(loadNamesIn(blocks.value("C1")), QStringList({"A", "X"}));
        // The X in C1 is row 3, with its 300 cell, and the leftover X is row 2, with 200, so
        // same-named loads are matched by row, not by name.
        QVERIFY(blocks.value("C1").contains("<td align=\"right\">300</td>"));
        QCOMPARE(loadNamesIn(blocks.value("Loads not placed")), QStringList({"X", "B"}));
        QVERIFY(blocks.value("Loads not placed").contains("<td align=\"right\">200</td>"));
        QVERIFY(html.indexOf("Loads not placed") > html.indexOf(">C1</h2>"));
        // Rows 1 and 3 fill C1 and C2 stays unused, giving 2 of 4 loads and 1 of 2 containers.
        QVERIFY(blocks.value("Summary").contains("<b>2 of 4</b>"));  // loads placed
        QVERIFY(blocks.value("Summary").contains("<b>1 of 2</b>"));  // containers used
        QVERIFY(blocks.value("Summary").contains("<b>Operation STOPPED!</b>"));
        QVERIFY(html.contains("The calculation ended before every load was placed."));

        const report::LoadingList list = report::loadingListOf(in);
        QVERIFY(!list.complete());
        // notPlaced holds table row numbers in table order.
        QCOMPARE(list.notPlaced, QVector<qint64>({2, 4}));
        // Only C1's limit of 4 counts as used, while the load volume sums all four rows, placed or
        // not: 1 + 2 + 3 + 4 = 10.
        QCOMPARE(list.totalVolumeLimitUsed, 4.0);
        QCOMPARE(list.totalLoadVolume, 10.0);
    }

    // Every text of the report has its entry in every shipped language, and
    // a report in German carries none of the English labels.
    // The blocks put between the head and the tail are the report again,
    // each container's block beginning with its heading.
    void partsMakeTheReport() {
        const plat::FormatSettings fs;
        GridModel loads(tables::kLoadColumns), containers(tables::kContainerColumns);
        planning::writeSampleValues(loads, containers, fs);
        const QString html = report::loadingListHtml(inputFor(loads.cells(), containers.cells(), kSamplePlan, fs));
        // Splits the rendered HTML into a head, a list of blocks and a tail.
        const report::LoadingListParts parts = report::loadingListParts(html);
        // One block for the opening part plus one per container: 1 + 7 = 8.
        QCOMPARE(parts.blocks.size(), 1 + kSamplePlan.size());
        // Joining the parts must reproduce the HTML exactly, so the split neither drops nor
        // doubles any text.
        QCOMPARE(parts.head + parts.blocks.join(QString()) + parts.tail, html);
        QVERIFY(parts.head.contains("<title>"));
        QVERIFY(parts.blocks[0].contains("<h1>"));
        for (qsizetype i = 1; i < parts.blocks.size(); ++i)
            QVERIFY2(parts.blocks[i].startsWith("<div class=\"container\">\n<h2"), qPrintable(parts.blocks[i]));
        QVERIFY(parts.tail.startsWith("</body>"));
    }

    // Volumes near the largest double: the totals are the sums, never "INF".
    void totalsPastTheDoubleRangeAreStated() {
        const plat::FormatSettings fs;
        GridCells loads(tables::kLoadColumns), containers(tables::kContainerColumns);
        // Each load's volume is close to the largest double, about 1.797E308, and each container
        // takes one load.
        for (int r = 1; r <= 3; ++r) {
            loads.ref(tables::kLoadName, r) = QStringLiteral("L%1").arg(r);
            loads.ref(tables::kVolume, r) = QStringLiteral("1.7E308");
            containers.ref(tables::kContainerName, r) = QStringLiteral("K%1").arg(r);
            containers.ref(tables::kVolumeLimit, r) = QStringLiteral("1.79E308");
            containers.ref(tables::kLoadLimit, r) = QStringLiteral("1");
        }
        const QString html = report::loadingListHtml(inputFor(loads, containers, {{1}, {2}, {3}}, fs));
        QVERIFY2(!html.contains("INF"), qPrintable(html));
        // Three volumes of 1.7E308 sum to 5.1E308 and three limits of 1.79E308 sum to 5.37E308.
        // Both lie past the double range, where a plain double sum would be infinite, yet the
        // totals print as numbers.
        QVERIFY2(html.contains("<b>5.1E308</b>"), qPrintable(html));
        QVERIFY2(html.contains("<b>5.37E308</b>"), qPrintable(html));
        plat::FormatSettings comma;
        comma.decimalSeparator = QLatin1Char(',');
        plat::WideSum sum;
        // A thousand terms of 1.5e308 give 1.5E311, printed with the comma decimal mark.
        for (int i = 0; i < 1000; ++i) sum += 1.5e308;
        QCOMPARE(sum.text(comma), QStringLiteral("1,5E311"));
        // A term that is no finite number stays what it is.
        plat::WideSum infinite;
        infinite += 1;
        infinite += -std::numeric_limits<double>::infinity();
        // 1 plus minus infinity is minus infinity, printed as -INF.
        QCOMPARE(infinite.text(comma), QStringLiteral("-INF"));
    }

    // A fill of 99.97 % reads 99.9 % and its bar is not full.
    void almostFullIsNotFull() {
        const plat::FormatSettings fs;
        GridCells loads(tables::kLoadColumns), containers(tables::kContainerColumns);
        loads.ref(tables::kLoadName, 1) = QStringLiteral("L1");
        // 99.97 against a limit of 100 is a fill of 99.97 %.
        loads.ref(tables::kVolume, 1) = QStringLiteral("99.97");
        containers.ref(tables::kContainerName, 1) = QStringLiteral("K1");
        containers.ref(tables::kVolumeLimit, 1) = QStringLiteral("100");
        containers.ref(tables::kLoadLimit, 1) = QStringLiteral("1");
        const QString html = report::loadingListHtml(inputFor(loads, containers, {{1}}, fs));
        // The fill is cut, not rounded, to one decimal; rounding would read 100.0 and hide the
        // room that remains.
        QVERIFY2(html.contains("<b>99.9&nbsp;%</b>"), qPrintable(html));
        // The remaining part of the bar is 100 − 99.9 = 0.1 %, so the bar never looks full.
        QVERIFY2(html.contains("width=\"0.1%\""), qPrintable(html));
    }

    void everyTextIsTranslated_data() {
        QTest::addColumn<QString>("file");
        // One data row per language file in the shipped folder; a folder without such files yields
        // no rows.
        for (const QString& f : QDir(kShipped).entryList({"*.lang.txt"}, QDir::Files))
            QTest::newRow(qPrintable(f)) << f;
    }
    void everyTextIsTranslated() {
        QFETCH(QString, file);
        LoadLanguageIn(kShipped, file, 1033);
        // LoadLanguageIn must leave LanguageFilePath set, showing the file was found and read.
        QVERIFY(!LanguageFilePath.isEmpty());
        const QStringList keys = {"Loading List",
                                  "Summary",
                                  "Loads placed",
                                  "Containers used",
                                  "%s of %s",
                                  "Total volume of the loads",
                                  "Total volume limit of the containers used",
                                  "Status",
                                  "Volume Limit",
                                  "Load Limit",
                                  "Loads",
                                  "Loaded Volume",
                                  "Fill",
                                  "%s %%",
                                  "Name",
                                  "Width",
                                  "Length",
                                  "Height",
                                  "Volume",
                                  "Loads not placed",
                                  "The calculation ended before every load was placed.",
                                  "Print...",
                                  "Export PDF...",
                                  "PDF File (*.pdf)",
                                  "The report could not be printed."};
        for (const QString& k : keys) {
            const QString entry = FindEntry(k, LanguageStrings);
            // An entry equal to its key passes only when the file maps the key to itself, written
            // {key}key, so a key missing from the file fails.
            QVERIFY2(entry != k || LanguageStrings.contains("{" + k + "}" + k), qPrintable(file + ": " + k));
            QVERIFY2(!entry.isEmpty(), qPrintable(file + ": " + k));
            // Placeholders must survive translation in the same number, e.g. "%s of %s" needs two
            // "%s"; a "%%" does not count.
            if (k.contains("%s")) QCOMPARE(entry.count("%s"), k.count("%s"));
        }
    }
};

QTEST_MAIN(TestLoadingList)
#include "tst_loadinglist.moc"

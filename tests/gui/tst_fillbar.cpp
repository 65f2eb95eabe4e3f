// How full each container is, at a glance: the bar's share and the tooltip
// of every results row, whatever the sort order, and the bar as painted.
#include <QHeaderView>
#include <QImage>
#include <QPainter>
#include <QPushButton>
#include <QStandardItemModel>
#include <QTreeView>
#include <QtTest>

#include "core/engine/calculation.h"
#include "core/i18n/catalogue.h"
#include "core/startup.h"
#include "core/tables/fillbar.h"
#include "core/tables/results.h"
#include "core/tables/tables.h"
#include "gui/mainwindow/mainwindow.h"
#include "gui/planning/resultsdelegate.h"
#include "support/formparts.h"
#include "support/recordinguserio.h"
#include "support/startedform.h"

// Registers ContainerFill with Qt's meta-type system so toolTip_data can make it a QTest data
// column and toolTip can take it back with QFETCH.
Q_DECLARE_METATYPE(ContainerFill)

namespace {

// Pairs a row's four texts with the figures of the container it belongs to. Every row of one
// container carries the same fill, so sorting must never separate a row from that container's
// figures.
struct Listed {
    ResultRow row;
    ContainerFill fill;
};

// Takes the four figures in this order: loaded volume, volume limit, load limit, loads placed. For
// example, fillOf(10, 10, 3, 2) reads as 10 of 10 volume, with 2 of 3 loads placed.
ContainerFill fillOf(double loaded, double limit, qint64 loadLimit, qint64 placed) {
    ContainerFill f;
    f.loadedVolume = loaded;
    f.volumeLimit = limit;
    f.loadLimit = loadLimit;
    f.loadsPlaced = placed;
    return f;
}

// A full, a half-full and a zero-limit container, listed as the calculator
// lists them: container by container, one row per placed load.
QList<Listed> listing() {
    // The row texts are container, load, load volume and container volume. "Zero" has a volume
    // limit of 0, so it must get a tooltip but no bar.
    const ContainerFill full = fillOf(10, 10, 3, 2), half = fillOf(10, 20, 1, 1), zero = fillOf(4, 0, 2, 1);
    return {{{"Full", "B", "5", "10"}, full},
            {{"Full", "D", "5", "10"}, full},
            {{"Half", "A", "10", "10"}, half},
            {{"Zero", "C", "4", "4"}, zero}};
}

// Splits the listing into two parallel vectors, matched index for index, and hands both to addRows
// in a single call. rowsKeepTheirFill calls this again after clear() to add rows into a model that
// is already sorted.
void fillModel(ResultsModel& m) {
    QVector<ResultRow> rows;
    QVector<ContainerFill> fills;
    for (const Listed& l : listing()) {
        rows.append(l.row);
        fills.append(l.fill);
    }
    m.addRows(rows, fills);
}

// What each container's rows must say, by container name.
struct Expected {
    // An invalid QVariant means the container's rows must carry no fill share at all.
    QVariant fraction;
    QString toolTip;
};
// Keyed by container name, so a row's expectations can be found whatever position sorting has
// moved it to. A zero limit shows its percent as "-".
QHash<QString, Expected> expectedByName() {
    return {{"Full", {1.0, "Full: 10 of 10 (100 %), 2 of 3 loads"}},
            {"Half", {0.5, "Half: 10 of 20 (50 %), 1 of 1 loads"}},
            {"Zero", {QVariant(), "Zero: 4 of 0 (- %), 1 of 2 loads"}}};
}

// Pins the colours that the painted cells are compared against, so the pixel checks do not depend
// on the platform's style palette.
QPalette fixedPalette() {
    QPalette p;
    p.setColor(QPalette::Base, Qt::white);
    p.setColor(QPalette::Window, Qt::white);
    p.setColor(QPalette::Text, Qt::black);
    p.setColor(QPalette::Highlight, QColor(0x20, 0x50, 0xC0));
    p.setColor(QPalette::HighlightedText, Qt::white);
    p.setColor(QPalette::Midlight, QColor(0xC0, 0xC0, 0xC0));
    return p;
}

// A linear mix per channel, with alpha as the weight of over. For example, white over black at
// alpha 0.5 gives 0.5 in each channel. It predicts the colour of a bar drawn at kBarOpacity over a
// given background.
QColor blend(const QColor& under, const QColor& over, qreal alpha) {
    return QColor::fromRgbF(float(under.redF() * (1 - alpha) + over.redF() * alpha),
                            float(under.greenF() * (1 - alpha) + over.greenF() * alpha),
                            float(under.blueF() * (1 - alpha) + over.blueF() * alpha));
}

// Allows up to 3 of 255 per channel, which absorbs rounding from blending and antialiasing; alpha
// is ignored.
bool near(const QColor& a, const QColor& b) {
    return std::abs(a.red() - b.red()) <= 3 && std::abs(a.green() - b.green()) <= 3 &&
           std::abs(a.blue() - b.blue()) <= 3;
}

// One cell painted by the results delegate onto white.
QImage paintCell(const QString& text, const QVariant& share, bool selected, Qt::LayoutDirection direction,
                 const QVariant& weightShare = {}) {
    // A one-cell model stands in for the results. The fill role is set only for a valid share, so
    // the "no limit" case paints a cell that has no FillFractionRole at all.
    QStandardItemModel model(1, 1);
    model.setData(model.index(0, 0), text, Qt::DisplayRole);
    if (share.isValid()) model.setData(model.index(0, 0), share, FillFractionRole);
    if (weightShare.isValid()) model.setData(model.index(0, 0), weightShare, FillWeightFractionRole);
    // The cell is 200 by 20 pixels. Format_RGB32 has no alpha, so every pixel read back is opaque.
    QImage image(200, 20, QImage::Format_RGB32);
    // The list paints a selected row's background before its cells.
    image.fill(selected ? fixedPalette().color(QPalette::Highlight) : QColor(Qt::white));
    QStyleOptionViewItem option;
    option.rect = image.rect();
    option.palette = fixedPalette();
    option.state = QStyle::State_Enabled | QStyle::State_Active;
    if (selected) option.state |= QStyle::State_Selected;
    option.direction = direction;
    // A fixed pixel size keeps the glyphs the same size whatever the screen's resolution.
    option.font.setPixelSize(14);
    // The delegate paints straight onto the image with no view involved, so only what paint()
    // draws lands on the prefilled background.
    ResultsDelegate delegate;
    QPainter painter(&image);
    delegate.paint(&painter, option, model.index(0, 0));
    return image;
}

}  // namespace

// io records the messages the program would show the user. It is reset before each test, and
// calculationListsTheFill requires it to stay empty.
class TestFillBar : public QObject {
    Q_OBJECT
    plat::InstalledRecorder io;

private slots:
    // QtTest calls init before every test function and every data row.
    void init() { io.reset(); }
    // Restores the default language, so a test that loads a language file leaves English for the
    // next one.
    void cleanup() { ResetLanguage(); }

    // ---- the figures ----

    void fraction_data() {
        QTest::addColumn<double>("loaded");
        QTest::addColumn<double>("limit");
        QTest::addColumn<QVariant>("share");
        QTest::newRow("full") << 10.0 << 10.0 << QVariant(1.0);
        QTest::newRow("half") << 2.5 << 5.0 << QVariant(0.5);
        QTest::newRow("empty") << 0.0 << 5.0 << QVariant(0.0);
        QTest::newRow("zero limit") << 4.0 << 0.0 << QVariant();
        QTest::newRow("negative limit") << 4.0 << -1.0 << QVariant();
        // The share is clamped at 1: 6 of 3 gives 1.0, not 2.0, so the bar never runs past the
        // cell.
        QTest::newRow("limit lowered below the load: bar stops at the end") << 6.0 << 3.0 << QVariant(1.0);
        // A negative loaded volume clamps to 0, so the bar has no length rather than a negative
        // one.
        QTest::newRow("negative loaded volume: no length") << -2.0 << 5.0 << QVariant(0.0);
        // An infinite or NaN limit gives no share, the same as a zero or negative limit.
        QTest::newRow("infinite limit") << 1.0 << qInf() << QVariant();
        QTest::newRow("NaN limit") << 1.0 << qQNaN() << QVariant();
    }
    void fraction() {
        QFETCH(double, loaded);
        QFETCH(double, limit);
        QFETCH(QVariant, share);
        // The load figures (1, 1) play no part in the share; only the loaded volume and the volume
        // limit do.
        const std::optional<double> got = fillFraction(fillOf(loaded, limit, 1, 1));
        // Compares presence first, then the value only when a share is expected.
        QCOMPARE(got.has_value(), share.isValid());
        if (got) QCOMPARE(*got, share.toDouble());
    }

    // The limits as the listing reads them from the container table.
    void readFromTable_data() {
        QTest::addColumn<QString>("limit");
        QTest::addColumn<QString>("count");
        QTest::addColumn<double>("volumeLimit");
        QTest::addColumn<qint64>("loadLimit");
        QTest::addColumn<bool>("bar");
        QTest::newRow("numbers") << "12.5"
                                 << "4" << 12.5 << qint64(4) << true;
        QTest::newRow("zero") << "0"
                              << "4" << 0.0 << qint64(4) << false;
        // Text that is not a number reads as 0 for both limits, so the container gets no bar.
        QTest::newRow("not a number counts as 0") << "lots"
                                                  << "x" << 0.0 << qint64(0) << false;
        QTest::newRow("empty") << ""
                               << "" << 0.0 << qint64(0) << false;
    }
    void readFromTable() {
        QFETCH(QString, limit);
        QFETCH(QString, count);
        QFETCH(double, volumeLimit);
        QFETCH(qint64, loadLimit);
        QFETCH(bool, bar);
        // Only row 2 of the container grid is filled. containerFillAt reads both limits from that
        // row, while the loaded volume 3.0 and the 2 placed loads come from its arguments and must
        // pass through unchanged.
        GridCells cells(tables::kContainerColumns);
        cells.ref(tables::kContainerName, 2) = QStringLiteral("K");
        cells.ref(tables::kVolumeLimit, 2) = limit;
        cells.ref(tables::kLoadLimit, 2) = count;
        const ContainerFill f = containerFillAt(cells, 2, 3.0, 2, plat::FormatSettings{});
        QCOMPARE(f.volumeLimit, volumeLimit);
        QCOMPARE(f.loadLimit, loadLimit);
        QCOMPARE(f.loadedVolume, 3.0);
        QCOMPARE(f.loadsPlaced, qint64(2));
        // A bar is given exactly when the volume limit read is positive.
        QCOMPARE(fillFraction(f).has_value(), bar);
    }

    void toolTip_data() {
        // Columns are the fill, the decimal separator, the language file's name without
        // ".lang.txt" (empty for English, meaning none is loaded), and the expected text.
        QTest::addColumn<ContainerFill>("fill");
        QTest::addColumn<QChar>("decimal");
        QTest::addColumn<QString>("language");
        QTest::addColumn<QString>("text");
        const QChar point = QLatin1Char('.'), comma = QLatin1Char(',');
        QTest::newRow("full") << fillOf(10, 10, 3, 2) << point << ""
                              << "K: 10 of 10 (100 %), 2 of 3 loads";
        QTest::newRow("half") << fillOf(7.5, 15, 4, 4) << point << ""
                              << "K: 7.5 of 15 (50 %), 4 of 4 loads";
        QTest::newRow("zero limit") << fillOf(4, 0, 2, 1) << point << ""
                                    << "K: 4 of 0 (- %), 1 of 2 loads";
        // 1 of 3 is 33.33 %, shown to one decimal as 33.3.
        QTest::newRow("percent to one decimal") << fillOf(1, 3, 9, 1) << point << ""
                                                << "K: 1 of 3 (33.3 %), 1 of 9 loads";
        // The decimal separator comes from the settings passed in: 2.25 prints as "2,25", and 2.25
        // of 3 is 75 %.
        QTest::newRow("user's decimal comma") << fillOf(2.25, 3, 5, 2) << comma << ""
                                              << "K: 2,25 of 3 (75 %), 2 of 5 loads";
        // Never full nor empty by rounding: one precision in every place.
        QTest::newRow("99.97 % is not full") << fillOf(99.97, 100, 3, 2) << point << ""
                                             << "K: 99.97 of 100 (99.9 %), 2 of 3 loads";
        // Here the rounding moves away from the edges: 99.97 % shows as 99.9 rather than 100.0,
        // 100.02 % as 100.1, and 0.02 % as 0.1. Only exactly 0 and exactly 100 print as such.
        QTest::newRow("100.02 % is not full") << fillOf(100.02, 100, 3, 2) << point << ""
                                              << "K: 100.02 of 100 (100.1 %), 2 of 3 loads";
        QTest::newRow("0.02 % is not empty") << fillOf(0.02, 100, 3, 1) << point << ""
                                             << "K: 0.02 of 100 (0.1 %), 1 of 3 loads";
        QTest::newRow("empty") << fillOf(0, 100, 3, 0) << point << ""
                               << "K: 0 of 100 (0 %), 0 of 3 loads";
        // The tooltip keeps the true 150 %, while the bar's share for the same figures is clamped
        // to 1.
        QTest::newRow("over the limit read at listing") << fillOf(6, 4, 5, 2) << point << ""
                                                        << "K: 6 of 4 (150 %), 2 of 5 loads";
        // Each language file sets its own wording and word order, for example the space before the
        // colon in French and the percent sign before the number in Turkish.
        QTest::newRow("German") << fillOf(7.5, 10, 3, 2) << comma << "German"
                                << "K: 7,5 von 10 (75 %), 2 von 3 Ladungen";
        QTest::newRow("French") << fillOf(5, 10, 3, 2) << comma << "French"
                                << "K : 5 sur 10 (50 %), 2 charges sur 3";
        QTest::newRow("Spanish") << fillOf(5, 10, 3, 2) << comma << "Spanish"
                                 << "K: 5 de 10 (50 %), 2 de 3 cargas";
        QTest::newRow("Turkish") << fillOf(5, 10, 3, 2) << comma << "Turkish"
                                 << QString::fromUtf8("K: 5 / 10 (%50), 2 / 3 yük");
    }
    void toolTip() {
        QFETCH(ContainerFill, fill);
        QFETCH(QChar, decimal);
        QFETCH(QString, language);
        QFETCH(QString, text);
        if (!language.isEmpty())
            LoadLanguageIn(QStringLiteral(LOADRIX_SOURCE_DIR "/Languages"), language + ".lang.txt", 1033);
        plat::FormatSettings fs;
        fs.decimalSeparator = decimal;
        fs.listSeparator = QLatin1Char(';');
        // The container name "K" is passed separately from the figures and heads the text.
        QCOMPARE(fillToolTip(QStringLiteral("K"), fill, fs), text);
    }

    // A name is put in as it is, never read as part of the format.
    void formatTakesArgumentsInOrder() {
        // Each %s takes the next argument in order, and inserted text is not scanned again: "a%sb"
        // and "%%" arrive literally, while %% in the format itself becomes a single %.
        QCOMPARE(formatArgs("%s: %s (%s %%)", {"a%sb", "%%", "7"}), QStringLiteral("a%sb: %% (7 %)"));
        // A %s with no argument left is replaced by nothing.
        QCOMPARE(formatArgs("%s and %s", {"one"}), QStringLiteral("one and "));
        // A lone % at the end, with nothing after it, is kept as it is.
        QCOMPARE(formatArgs("100%", {}), QStringLiteral("100%"));
    }

    // Every shipped language keeps the six places in their order of use.
    void everyLanguageHasTheToolTip_data() {
        QTest::addColumn<QString>("language");
        for (const char* l : {"German", "French", "Spanish", "Turkish"}) QTest::newRow(l) << l;
    }
    void everyLanguageHasTheToolTip() {
        QFETCH(QString, language);
        LoadLanguageIn(QStringLiteral(LOADRIX_SOURCE_DIR "/Languages"), language + ".lang.txt", 1033);
        // The English text is the lookup key: six %s places and one literal percent sign.
        const QString english = QStringLiteral("%s: %s of %s (%s %%), %s of %s loads");
        const QString text = Translate(english);
        // The translation must differ from the English, which shows the language file really holds
        // an entry for it.
        QVERIFY(text != english);
        // Numbered markers make each place countable: each must appear exactly once, and exactly
        // one '%' must remain, the one that %% turns into.
        const QString filled = formatArgs(text, {"<1>", "<2>", "<3>", "<4>", "<5>", "<6>"});
        for (int k = 1; k <= 6; ++k) QCOMPARE(filled.count(QStringLiteral("<%1>").arg(k)), 1);
        QCOMPARE(filled.count(QLatin1Char('%')), 1);
    }

    // ---- every row keeps its container's figures in every order ----

    void rowsKeepTheirFill_data() {
        // clicks lists the columns sorted in turn, where a repeat of the same column reverses the
        // order. refill clears and re-adds the rows after sorting.
        QTest::addColumn<QList<int>>("clicks");
        QTest::addColumn<bool>("refill");
        QTest::addColumn<QStringList>("order");
        QTest::newRow("unsorted") << QList<int>{} << false << QStringList{"Full", "Full", "Half", "Zero"};
        // By these rows, the first sort on column 0 already lists container names descending,
        // while columns 1 to 3 start ascending.
        QTest::newRow("container name, descending")
            << QList<int>{0} << false << QStringList{"Zero", "Half", "Full", "Full"};
        // Sorted by load name A, B, C, D, which belong to Half, Full, Zero and Full.
        QTest::newRow("load name") << QList<int>{1} << false << QStringList{"Half", "Full", "Zero", "Full"};
        // Load volumes 4, 5, 5, 10 give Zero, Full, Full, Half. Ties keep the two Full rows next
        // to each other, and they match either way.
        QTest::newRow("load volume") << QList<int>{2} << false << QStringList{"Zero", "Full", "Full", "Half"};
        QTest::newRow("load volume, descending")
            << QList<int>{2, 2} << false << QStringList{"Half", "Full", "Full", "Zero"};
        QTest::newRow("container volume")
            << QList<int>{3} << false << QStringList{"Zero", "Full", "Full", "Half"};
        // Rows added after clear() are placed in the sort order already chosen, giving the same
        // order as a single sort by load name.
        QTest::newRow("sorted in as they are added")
            << QList<int>{1} << true << QStringList{"Half", "Full", "Zero", "Full"};
    }
    void rowsKeepTheirFill() {
        QFETCH(QList<int>, clicks);
        QFETCH(bool, refill);
        QFETCH(QStringList, order);
        ResultsModel m;
        fillModel(m);
        for (int c : clicks) m.sortByColumn(c);
        if (refill) {
            m.clear();
            fillModel(m);
        }
        const QHash<QString, Expected> expected = expectedByName();
        QStringList names;
        for (int r = 0; r < m.rowCount(); ++r) {
            const QString name = m.index(r, 0).data().toString();
            names.append(name);
            const Expected e = expected.value(name);
            // All four columns carry the container's tooltip, but only kFillBarColumn carries a
            // share, and only for a container with a valid fraction.
            for (int c = 0; c < 4; ++c) {
                QCOMPARE(m.index(r, c).data(Qt::ToolTipRole).toString(), e.toolTip);
                const QVariant share = m.index(r, c).data(FillFractionRole);
                if (c != kFillBarColumn || !e.fraction.isValid())
                    QVERIFY2(!share.isValid(), qPrintable(QStringLiteral("row %1 column %2").arg(r).arg(c)));
                else
                    QCOMPARE(share.toDouble(), e.fraction.toDouble());
            }
        }
        // The order is checked only after every cell has been checked, so a failure names the row
        // and column first.
        QCOMPARE(names, order);
        // The figures ride along; the texts are those listed.
        for (const Listed& l : listing()) QVERIFY(m.rows().contains(l.row));
    }

    // Rows listed without figures (as before) show neither bar nor tooltip.
    void rowWithoutFill() {
        ResultsModel m;
        // addRow takes only texts, so the row has no fill: no share, no tooltip, and column 3
        // still shows its own text.
        m.addRow({"K", "L", "1", "1"});
        QVERIFY(!m.index(0, 3).data(FillFractionRole).isValid());
        QVERIFY(!m.index(0, 0).data(Qt::ToolTipRole).isValid());
        QCOMPARE(m.index(0, 3).data().toString(), QStringLiteral("1"));
    }

    // ---- from a real calculation ----

    // The only plan: A and B fill "Full", C half-fills "Half"; "Zero" takes nothing.
    void calculationListsTheFill() {
        // Fixes the calculation's seed so that the single run gives the same plan every time.
        Calculation::fixNextSeed(777);
        StartedForm form;
        // Loads are written as name and volume starting at grid row 1. The containers' three
        // columns are name, volume limit and load limit.
        const QList<QStringList> loads = {{"A", "5"}, {"B", "5"}, {"C", "10"}};
        const QList<QStringList> boxes = {{"Full", "10", "2"}, {"Half", "20", "1"}, {"Zero", "0", "5"}};
        for (int r = 0; r < loads.size(); ++r) {
            part<GridModel>(form, "loadsModel")->setCell(tables::kLoadName, r + 1, loads[r][0]);
            part<GridModel>(form, "loadsModel")->setCell(tables::kVolume, r + 1, loads[r][1]);
        }
        for (int r = 0; r < boxes.size(); ++r)
            for (int c = 0; c < 3; ++c)
                part<GridModel>(form, "containersModel")->setCell(c, r + 1, boxes[r][c]);
        part<QPushButton>(form, "calculateButton")->click();
        // The calculation runs until calculationActive() turns false; the test waits up to 20
        // seconds for it.
        QTRY_VERIFY_WITH_TIMEOUT(!form.calculationActive(), 20000);
        QVERIFY(io.messages.isEmpty());

        // "Zero" takes no load, so it gets no row; three loads give the three rows checked below.
        const QHash<QString, QString> tips = {{"Full", "Full: 10 of 10 (100 %), 2 of 2 loads"},
                                              {"Half", "Half: 10 of 20 (50 %), 1 of 1 loads"}};
        const QHash<QString, double> shares = {{"Full", 1.0}, {"Half", 0.5}};
        // The sorts build on each other: first none, then column 3, then column 1 twice. Every
        // resulting order must keep the same figures on each row.
        for (const QList<int>& clicks : QList<QList<int>>{{}, {3}, {1, 1}}) {
            for (int c : clicks) form.resultsHeaderClicked(c);
            QCOMPARE(part<ResultsModel>(form, "resultsModel")->rowCount(), 3);
            for (int r = 0; r < 3; ++r) {
                const QString name = part<ResultsModel>(form, "resultsModel")->index(r, 0).data().toString();
                // The tooltip is read from column 1 and the share from column 3, to check cells
                // other than the one painted.
                QCOMPARE(
                    part<ResultsModel>(form, "resultsModel")->index(r, 1).data(Qt::ToolTipRole).toString(),
                    tips.value(name));
                QCOMPARE(
                    part<ResultsModel>(form, "resultsModel")->index(r, 3).data(FillFractionRole).toDouble(),
                    shares.value(name));
            }
        }
        // Edits after the listing change nothing: the figures are those listed.
        part<GridModel>(form, "containersModel")->setCell(tables::kVolumeLimit, 1, QStringLiteral("100"));
        part<GridModel>(form, "containersModel")->setCell(tables::kLoadLimit, 1, QStringLiteral("7"));
        for (int r = 0; r < 3; ++r) {
            const QModelIndex i = part<ResultsModel>(form, "resultsModel")->index(r, 0);
            QCOMPARE(i.data(Qt::ToolTipRole).toString(), tips.value(i.data().toString()));
        }
    }

    // ---- the bar as painted ----

    void barRect_data() {
        QTest::addColumn<double>("share");
        QTest::addColumn<Qt::LayoutDirection>("direction");
        QTest::addColumn<QRect>("bar");
        const QRect cell(10, 40, 200, 20);
        // The width is the share of 200, starting at the cell's left, x 10. The height is 19,
        // leaving the cell's bottom pixel row outside the bar.
        QTest::newRow("half") << 0.5 << Qt::LeftToRight << QRect(10, 40, 100, 19);
        QTest::newRow("full") << 1.0 << Qt::LeftToRight << QRect(10, 40, 200, 19);
        // Right to left anchors the bar at the cell's right edge: 0.25 of 200 is 50, so it starts
        // at 10 + 200 − 50 = 160.
        QTest::newRow("right to left") << 0.25 << Qt::RightToLeft << QRect(160, 40, 50, 19);
        // A zero share gives a null rectangle, so nothing is drawn.
        QTest::newRow("nothing") << 0.0 << Qt::LeftToRight << QRect();
        // A share above 1 is clamped to the full width.
        QTest::newRow("clamped") << 3.0 << Qt::LeftToRight << QRect(10, 40, 200, 19);
    }
    void barRect() {
        QFETCH(double, share);
        QFETCH(Qt::LayoutDirection, direction);
        QFETCH(QRect, bar);
        QCOMPARE(ResultsDelegate::barRect(QRect(10, 40, 200, 20), share, direction), bar);
    }

    void painted_data() {
        QTest::addColumn<QVariant>("share");
        QTest::addColumn<bool>("selected");
        QTest::addColumn<Qt::LayoutDirection>("direction");
        QTest::addColumn<int>("barEnd");  // x where the bar ends (left to right) or begins
        QTest::newRow("half") << QVariant(0.5) << false << Qt::LeftToRight << 100;
        QTest::newRow("full") << QVariant(1.0) << false << Qt::LeftToRight << 200;
        QTest::newRow("no limit") << QVariant() << false << Qt::LeftToRight << 0;
        QTest::newRow("selected") << QVariant(0.5) << true << Qt::LeftToRight << 100;
        QTest::newRow("right to left") << QVariant(0.25) << false << Qt::RightToLeft << 150;
    }
    void painted() {
        QFETCH(QVariant, share);
        QFETCH(bool, selected);
        QFETCH(Qt::LayoutDirection, direction);
        QFETCH(int, barEnd);
        const QPalette p = fixedPalette();
        // A selected row's cell sits on the highlight colour; an unselected one sits on the base
        // colour.
        const QColor background = selected ? p.color(QPalette::Highlight) : p.color(QPalette::Base);
        // On a selected row the bar is the highlighted-text colour over the highlight; otherwise
        // it is the highlight over the base, in both cases at kBarOpacity.
        const QColor barColour =
            blend(background, selected ? p.color(QPalette::HighlightedText) : p.color(QPalette::Highlight),
                  ResultsDelegate::kBarOpacity);
        const QImage image = paintCell(QString(), share, selected, direction);
        const bool rtl = direction == Qt::RightToLeft;
        // Every third column along the middle row, y 10, is sampled.
        for (int x = 0; x < 199; x += 3) {  // the last column holds the grid line
            // Left to right the bar covers x below barEnd; right to left it covers x from barEnd
            // on. For example, 0.25 right to left starts at 200 − 50 = 150. With no share, every
            // sampled pixel must be the background.
            const bool inBar = share.isValid() && (rtl ? x >= barEnd : x < barEnd);
            const QColor got = image.pixelColor(x, 10);
            QVERIFY2(near(got, inBar ? barColour : background),
                     qPrintable(QStringLiteral("x %1: %2").arg(x).arg(got.name())));
        }
    }

    // With a weight limit the cell shows both fills: volume in its upper
    // half, weight in its lower, each to its own length.
    void paintedWithWeight() {
        // Volume share 0.25 and weight share 0.75 on an unselected, left-to-right cell.
        const QImage image = paintCell(QString(), 0.25, false, Qt::LeftToRight, 0.75);
        const QColor base = fixedPalette().color(QPalette::Base);
        // Any pixel that is not near the base colour counts as bar.
        const auto inBar = [&](int x, int y) { return !near(image.pixelColor(x, y), base); };
        QVERIFY(inBar(10, 3) && inBar(10, 16));      // both bars begin at the left
        QVERIFY(inBar(40, 3) && !inBar(60, 3));      // volume: a quarter of 200
        QVERIFY(inBar(140, 16) && !inBar(160, 16));  // weight: three quarters
        // At x 100 only the weight bar reaches, so the fuller of the two fills stands out.
        QVERIFY(!inBar(100, 3) && inBar(100, 16));   // the tighter one shows at a glance
    }

    // At the window's default size every column of the results shows whole,
    // in every language, and the painted bars tell 81 % from 96 %.
    void barsReadableAtTheDefaultSize_data() {
        QTest::addColumn<QString>("language");
        // The empty name stands for English: no language file is loaded, and the data row is named
        // "English".
        for (const char* l : {"", "German", "French", "Spanish", "Turkish"})
            QTest::newRow(*l ? l : "English") << l;
    }
    void barsReadableAtTheDefaultSize() {
        QFETCH(QString, language);
        StartedForm form;
        if (!language.isEmpty())
            LoadLanguageIn(QStringLiteral(LOADRIX_SOURCE_DIR "/Languages"), language + ".lang.txt", 1033);
        form.applyCaptions();
        form.show();
        QVERIFY(QTest::qWaitForWindowExposed(&form));
        auto* results = part<ResultsModel>(form, "resultsModel");
        // Two rows at 81 and 96 of 100; their bars must differ by 15 % of the column's width.
        results->addRows({{"K", "A", "81", "100"}, {"L", "B", "96", "100"}},
                         {fillOf(81, 100, 1, 1), fillOf(96, 100, 1, 1)});
        auto* view = part<QTreeView>(form, "resultsList");
        const QHeaderView* header = view->header();
        const int width = view->viewport()->width();
        for (int c = 0; c < kResultColumns; ++c) {
            // Every column is at least as wide as its size hint and starts inside the viewport.
            QVERIFY2(header->sectionSize(c) >= header->sectionSizeHint(c), qPrintable(QString::number(c)));
            QVERIFY2(header->sectionViewportPosition(c) >= 0, qPrintable(QString::number(c)));
        }
        QVERIFY2(header->sectionViewportPosition(3) + header->sectionSize(3) <= width,
                 qPrintable(QStringLiteral("%1 + %2 > %3")
                                .arg(header->sectionViewportPosition(3))
                                .arg(header->sectionSize(3))
                                .arg(width)));
        // The last column takes the rest of the width.
        const int last = kResultColumns - 1;
        // Together with the next check, the last column ends within one pixel of the viewport's
        // width, neither short of it nor past it.
        QVERIFY(header->sectionViewportPosition(last) + header->sectionSize(last) >= width - 1);
        QString hints;
        for (int c = 0; c < kResultColumns; ++c)
            hints += QStringLiteral(" %1").arg(header->sectionSizeHint(c));
        QVERIFY2(header->sectionViewportPosition(last) + header->sectionSize(last) <= width,
                 qPrintable(QStringLiteral("width %1, hints%2").arg(width).arg(hints)));

        // Where each bar ends, read off the painted rows: the bar is the
        // highlight blended over the base colour.
        const QImage image = view->viewport()->grab().toImage();
        const QColor base = view->palette().color(QPalette::Base);
        const int left = header->sectionViewportPosition(3);
        auto barEnd = [&](int row) {
            const QRect cell = view->visualRect(results->index(row, 3));
            const int y = cell.top() + 2;
            int end = left;
            for (int x = left + 1; x < cell.right() - 1; ++x)
                if (!near(image.pixelColor(x, y), base)) end = x;
            return end - left;
        };
        const int shown = header->sectionSize(3);
        const int eightyOne = barEnd(0), ninetySix = barEnd(1);
        // Each bar must end within 3 pixels of its share of the column. For example, on a
        // 150-pixel column, 81 % is 121.5.
        QVERIFY2(std::abs(eightyOne - 0.81 * shown) <= 3,
                 qPrintable(QStringLiteral("%1 of %2").arg(eightyOne).arg(shown)));
        QVERIFY2(std::abs(ninetySix - 0.96 * shown) <= 3,
                 qPrintable(QStringLiteral("%1 of %2").arg(ninetySix).arg(shown)));
    }

    // The text is painted over the bar, not hidden by it.
    void textStaysOnTop_data() {
        QTest::addColumn<bool>("selected");
        QTest::newRow("plain") << false;
        QTest::newRow("selected") << true;
    }
    void textStaysOnTop() {
        QFETCH(bool, selected);
        // Black text on a light bar, white text on a dark one: the glyphs'
        // cores stand out from the bar's colour.
        const QImage image = paintCell(QStringLiteral("MMMMMM"), 1.0, selected, Qt::LeftToRight);
        // Glyph cores keep the text's own colour: nothing is painted over them.
        const QColor textColour = selected ? Qt::white : Qt::black;
        // textPixels counts dark pixels on a plain cell, or bright ones on a selected cell, that
        // stand out from the bar. untouched counts pixels within 3 of the exact text colour, that
        // is, glyph cores with no bar colour mixed in.
        int textPixels = 0, untouched = 0;
        // The last row and the last column are left out, as in the other pixel checks.
        for (int y = 0; y < 19; ++y)
            for (int x = 0; x < 199; ++x) {
                const int grey = qGray(image.pixel(x, y));
                if (selected ? grey > 220 : grey < 90) ++textPixels;
                if (near(image.pixelColor(x, y), textColour)) ++untouched;
            }
        // More than 20 text pixels show that the glyphs are visible at all, and more than 3
        // exact-colour pixels show that the text was drawn after the bar.
        QVERIFY2(textPixels > 20, qPrintable(QString::number(textPixels)));
        QVERIFY2(untouched > 3, qPrintable(QString::number(untouched)));
    }
};

// Supplies main(), which runs every private slot of TestFillBar as a test with a QApplication; the
// form and the painting need that application.
QTEST_MAIN(TestFillBar)
#include "tst_fillbar.moc"

/*
 * Loads the built-in example into the form's two grids: the 18 loads of kLoads go into S1 from row
 * 1 on, and seven containers go into S2. The loads are written as text first, then each load row's
 * volume is computed, then both totals are updated, because the totals are computed after the row
 * values. The columns are widened last, so selectAndScroll can measure the final header widths
 * when it decides whether to put column 1 at the left edge of each view.
 */
#include "planning/sample.h"

#include <QHeaderView>
#include <QScrollBar>
#include <QTableView>

#include "app/appform.h"
#include "planning/tables.h"
#include "platform/locale.h"

namespace {
// The dimensions are kept as text because they go straight into grid cells.
struct SampleLoad {
    const char* name;
    const char* width;
    const char* length;
    const char* height;
};

constexpr SampleLoad kLoads[] = {
    {"BLOCK-01", "290", "150", "150"}, {"BLOCK-02", "140", "130", "75"},  {"BLOCK-03", "270", "170", "120"},
    {"BLOCK-04", "190", "165", "90"},  {"BLOCK-05", "200", "105", "90"},  {"BLOCK-06", "200", "140", "105"},
    {"BLOCK-07", "210", "120", "75"},  {"BLOCK-08", "230", "180", "150"}, {"BLOCK-09", "290", "170", "165"},
    {"BLOCK-10", "215", "215", "160"}, {"BLOCK-11", "210", "155", "70"},  {"BLOCK-12", "140", "135", "105"},
    {"BLOCK-13", "185", "160", "125"}, {"BLOCK-14", "195", "140", "140"}, {"BLOCK-15", "220", "170", "165"},
    {"BLOCK-16", "180", "140", "130"}, {"BLOCK-17", "155", "150", "85"},  {"BLOCK-18", "170", "140", "85"},
};
// Every container row gets the same volume limit and load limit.
constexpr int kContainers = 7;

// Selects the model's first row in column 1 and scrolls both bars to the start.
void selectAndScroll(QTableView* grid) {
    const QModelIndex first = grid->model()->index(0, 1);
    grid->setCurrentIndex(first);
    grid->selectionModel()->select(first, QItemSelectionModel::ClearAndSelect);
    grid->verticalScrollBar()->setValue(0);
    grid->scrollTo(first, QAbstractItemView::PositionAtTop);
    // Column 1 leftmost, when the columns from 1 on can fill the view: a
    // table that cannot scroll that far would otherwise stop part-way and
    // show a sliver of the cut-off names at its left edge.
    const QHeaderView* header = grid->horizontalHeader();
    // For example, with a header 900 pixels long, column 1 starting at 120 and a viewport 700
    // wide, 780 ≥ 700, so the view scrolls to column 1.
    const bool fills = header->length() - header->sectionPosition(1) >= grid->viewport()->width();
    // The scroll bar counts columns or pixels, by mode.
    grid->horizontalScrollBar()->setValue(!fills ? 0
                                          : grid->horizontalScrollMode() == QAbstractItemView::ScrollPerItem
                                              ? 1
                                              : header->sectionPosition(1));
}
}  // namespace

void fillSampleValues(TAppForm& form) {
    GridModel& s1 = *form.S1Model;
    GridModel& s2 = *form.S2Model;
    // Grid rows are filled from 1, not 0.
    int row = 1;
    for (const SampleLoad& l : kLoads) {
        s1.setCell(tables::kBlockName, row, QString::fromLatin1(l.name));
        s1.setCell(tables::kWidth, row, QString::fromLatin1(l.width));
        s1.setCell(tables::kLength, row, QString::fromLatin1(l.length));
        s1.setCell(tables::kHeight, row, QString::fromLatin1(l.height));
        ++row;
    }
    // Runs after every cell of the load rows is set.
    for (int r = 1; r <= int(std::size(kLoads)); ++r) form.HacimHesapla(r);
    for (int r = 1; r <= kContainers; ++r)
        s2.setCell(tables::kContainerName, r, QStringLiteral("Container-%1").arg(r, 2, 10, QLatin1Char('0')));
    // Formatted with the default format settings so its decimal separator matches them.
    const QString limit = plat::floatToStr(10.5, plat::defaultFormatSettings());
    for (int r = 1; r <= kContainers; ++r) s2.setCell(tables::kVolumeLimit, r, limit);
    for (int r = 1; r <= kContainers; ++r) s2.setCell(tables::kLoadLimit, r, QStringLiteral("4"));
    // The totals are recomputed only after all row values are in place.
    form.TotalBlockVolumeDegisti();
    form.TotalContainerVolumeDegisti();
    // Names shown in full, before the scroll puts column 1 at the left edge.
    form.widenColumnsForEntries();
    selectAndScroll(form.S1);
    selectAndScroll(form.S2);
}

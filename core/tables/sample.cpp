/*
 * Fills the load table with a fixed set of named loads and their dimensions, then derives each
 * load's volume from them. It also gives a fixed number of containers their names, one shared
 * volume limit and one shared load limit. Each write goes through setCell, so only cells whose
 * text changes raise a change notification; rows past the sample are left as they are.
 */
#include "core/tables/sample.h"

#include <iterator>

#include "core/tables/gridmodel.h"
#include "core/tables/tables.h"

namespace planning {
namespace {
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
constexpr int kContainers = 7;
}  // namespace

void writeSampleValues(GridModel& s1, GridModel& s2, const plat::FormatSettings& fs) {
    int row = 1;
    for (const SampleLoad& l : kLoads) {
        s1.setCell(tables::kLoadName, row, QString::fromLatin1(l.name));
        s1.setCell(tables::kWidth, row, QString::fromLatin1(l.width));
        s1.setCell(tables::kLength, row, QString::fromLatin1(l.length));
        s1.setCell(tables::kHeight, row, QString::fromLatin1(l.height));
        ++row;
    }
    // A second pass, run once all dimensions are in the table, reads them back through cell and
    // hands them to volumeText.
    for (int r = 1; r <= int(std::size(kLoads)); ++r)
        s1.setCell(tables::kVolume, r,
                   tables::volumeText(s1.cell(tables::kWidth, r), s1.cell(tables::kLength, r),
                                      s1.cell(tables::kHeight, r), fs));
    for (int r = 1; r <= kContainers; ++r)
        s2.setCell(tables::kContainerName, r, QStringLiteral("Container-%1").arg(r, 2, 10, QLatin1Char('0')));
    // Written with floatToStr in fs, the same format the table's readers convert with.
    const QString limit = plat::floatToStr(10.5, fs);
    for (int r = 1; r <= kContainers; ++r) s2.setCell(tables::kVolumeLimit, r, limit);
    for (int r = 1; r <= kContainers; ++r) s2.setCell(tables::kLoadLimit, r, QStringLiteral("4"));
}

}  // namespace planning

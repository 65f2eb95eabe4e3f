#pragma once
#include <QString>
#include <cstdint>

#include "core/platform/numconv.h"
#include "core/tables/gridcells.h"

// Reading the two tables. Cell texts are the only store of loads and
// containers; every reader parses them on demand and a text that does not
// convert counts as 0.
namespace tables {

// Load table columns
enum { kLoadName = 0, kWidth = 1, kLength = 2, kHeight = 3, kVolume = 4, kWeight = 5, kLoadColumns = 6 };
// Container table columns
enum { kContainerName = 0, kVolumeLimit = 1, kLoadLimit = 2, kWeightLimit = 3, kContainerColumns = 4 };
// The columns a table had before weights: files without any weight keep
// exactly these fields.
enum { kLoadColumnsWithoutWeight = 5, kContainerColumnsWithoutWeight = 3 };
// The weight column of a table (loads: Weight, containers: Weight Limit).
inline int weightColumn(bool loads) {
    return loads ? int(kWeight) : int(kWeightLimit);
}
// True when some row of the table has its weight (limit) cell filled in.
bool hasWeights(const GridCells& g, bool loads);

// Number of consecutive rows from row 1 whose name cell is not empty.
qint64 entryCount(const GridCells& g);

double floatOrZero(const QString& text, const plat::FormatSettings& fs);
std::int32_t intOrZero(const QString& text);

double loadVolume(const GridCells& loads, qint64 row, const plat::FormatSettings& fs);
double containerVolumeLimit(const GridCells& containers, qint64 row, const plat::FormatSettings& fs);
std::int32_t containerLoadLimit(const GridCells& containers, qint64 row);

// Weights (kilograms). An empty Weight cell is 0 kg, an empty Weight Limit
// cell no limit (infinity). A text that is not a number of 0 or more reads
// as NaN: the checks before a search refuse it, and a search that meets one
// (an edit while it runs) fits no load where it counts, so it is never taken
// for 0 in silence.
double weightOf(const QString& text, const plat::FormatSettings& fs);
double weightLimitOf(const QString& text, const plat::FormatSettings& fs);
double loadWeight(const GridCells& loads, qint64 row, const plat::FormatSettings& fs);
inline const QString& containerWeightLimitText(const GridCells& containers, qint64 row) {
    return containers.at(kWeightLimit, row);
}
double containerWeightLimit(const GridCells& containers, qint64 row, const plat::FormatSettings& fs);

double totalLoadVolume(const GridCells& loads, const plat::FormatSettings& fs);
double totalContainerVolume(const GridCells& containers, const plat::FormatSettings& fs);
double totalLoadWeight(const GridCells& loads, const plat::FormatSettings& fs);
// Infinity when some container has no weight limit.
double totalWeightLimit(const GridCells& containers, const plat::FormatSettings& fs);
// Summed in 64 bits: large limits never wrap into a negative total.
qint64 totalLoadLimit(const GridCells& containers);

// The Volume cell text for the three dimension texts: W*L*H/1000000 in
// extended precision rounded to double, general format; empty when a
// dimension is not a number or the result is not finite.
QString volumeText(const QString& w, const QString& l, const QString& h, const plat::FormatSettings& fs);

}  // namespace tables

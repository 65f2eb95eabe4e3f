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
enum { kLoadName = 0, kWidth = 1, kLength = 2, kHeight = 3, kVolume = 4, kLoadColumns = 5 };
// Container table columns
enum { kContainerName = 0, kVolumeLimit = 1, kLoadLimit = 2, kContainerColumns = 3 };

// Number of consecutive rows from row 1 whose name cell is not empty.
qint64 entryCount(const GridCells& g);

double floatOrZero(const QString& text, const plat::FormatSettings& fs);
std::int32_t intOrZero(const QString& text);

double loadVolume(const GridCells& loads, qint64 row, const plat::FormatSettings& fs);
double containerVolumeLimit(const GridCells& containers, qint64 row, const plat::FormatSettings& fs);
std::int32_t containerLoadLimit(const GridCells& containers, qint64 row);

double totalLoadVolume(const GridCells& loads, const plat::FormatSettings& fs);
double totalContainerVolume(const GridCells& containers, const plat::FormatSettings& fs);
// Summed in 64 bits: large limits never wrap into a negative total.
qint64 totalLoadLimit(const GridCells& containers);

// The Volume cell text for the three dimension texts: W*L*H/1000000 in
// extended precision rounded to double, general format; empty when a
// dimension is not a number or the result is not finite.
QString volumeText(const QString& w, const QString& l, const QString& h, const plat::FormatSettings& fs);

}  // namespace tables

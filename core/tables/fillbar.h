#pragma once
#include <QString>
#include <QStringList>
#include <QVariant>
#include <cmath>
#include <optional>

#include "core/platform/numconv.h"
#include "core/tables/gridcells.h"

// How full a container of the results list is. The figures are taken when
// the list is filled and travel with each row through every sort, so the
// bar and the tooltip describe the plan that was listed, whatever the
// tables hold later.
struct ContainerFill {
    double loadedVolume = 0;        // the container's loaded volume at the end of the attempt
    double volumeLimit = 0;         // its volume limit; 0 when the cell is not a number
    qint64 loadLimit = 0;           // its load limit; 0 when the cell is not an integer
    qint64 loadsPlaced = 0;         // loads placed in it, those without volume included
    double loadedWeight = 0;        // kilograms
    double weightLimit = INFINITY;  // infinity: none; NaN: a cell that is not a usable number
};

// Item data roles of the results list for these figures; every column of a
// row answers them, and FillFractionRole is answered by the
// "Volume of Container" column only, the one that paints the bar.
enum FillRole : int {
    FillLoadedVolumeRole = Qt::UserRole + 1,
    FillVolumeLimitRole,
    FillLoadLimitRole,
    FillLoadsPlacedRole,
    FillFractionRole,
    // The weight's share, where the container has a weight limit; answered
    // by the bar's column too, which then shows both fills.
    FillWeightFractionRole,
};

// The column that carries the bar.
constexpr int kFillBarColumn = 3;

// The container n (data row of the container table) as the listing reads it.
ContainerFill containerFillAt(const GridCells& containers, qint64 n, double loadedVolume, qint64 loadsPlaced,
                              const plat::FormatSettings& fs, double loadedWeight = 0);

// The bar's length as a share of the cell, 0 to 1: loaded volume over the
// volume limit. None when the limit is 0, negative or not finite.
std::optional<double> fillFraction(const ContainerFill& fill);
// The same of the weight: none without a finite weight limit above 0.
std::optional<double> weightFillFraction(const ContainerFill& fill);

// The fill in percent as every place shows it: loaded volume over the volume
// limit, to one decimal, never shown as full (100) unless exactly full, nor
// as empty (0) unless empty: 99.97 shows as 99.9, 100.02 as 100.1, 0.02 as
// 0.1. A container over its limit shows more than 100. None when the limit
// is 0, negative or not finite, or the share is not a finite number.
std::optional<double> fillPercent(const ContainerFill& fill);
// That percent written in fs; "-" when there is none.
QString fillPercentText(const ContainerFill& fill, const plat::FormatSettings& fs);
// The same of the weight: loaded weight over the weight limit.
std::optional<double> weightFillPercent(const ContainerFill& fill);
QString weightFillPercentText(const ContainerFill& fill, const plat::FormatSettings& fs);

// "C-1: 7.5 of 10 (75 %), 2 of 3 loads", translated, with the numbers in the
// given format, and with a weight limit ", 800 of 1000 kg (80 %)". The
// percents are fillPercentText's and weightFillPercentText's.
QString fillToolTip(const QString& containerName, const ContainerFill& fill, const plat::FormatSettings& fs);

// The answer of a results row for one of the roles above or Qt::ToolTipRole;
// an invalid QVariant for any other role.
QVariant fillData(const QString& containerName, const ContainerFill& fill, int column, int role,
                  const plat::FormatSettings& fs);

// A format with several "%s" filled in order and "%%" written as "%". Text
// put in is never read as format, so a name holding "%s" stays as it is.
QString formatArgs(const QString& format, const QStringList& args);

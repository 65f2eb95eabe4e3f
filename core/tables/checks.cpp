#include "core/tables/checks.h"

#include <cmath>
#include <utility>

#include "core/platform/rtlerror.h"
#include "core/tables/tables.h"

namespace planning {

namespace {

QString quoted(const QString& text) {
    // Long texts (a file read with the wrong separator, random bytes) are quoted in part.
    return text.size() > 40 ? text.left(40) + QStringLiteral("...") : text;
}

// The sum of a column's numbers over the table's entries and the sum of
// their magnitudes, read as the program reads them.
template <typename Read>
std::pair<double, double> sums(qint64 n, Read read) {
    double total = 0, magnitude = 0;
    for (qint64 row = 1; row <= n; ++row) {
        const double v = read(row);
        total += v;
        magnitude += std::fabs(v);
    }
    return {total, magnitude};
}

}  // namespace

bool totalExceeds(double loadTotal, double containerTotal, double loadMagnitude, double containerMagnitude) {
    // Written as "not <=" so a total that is not a number exceeds too. Each
    // sum of up to 999 numbers is off by under 1e-13 of its magnitude; the
    // fit tests that make a plan sum in their own order, off as much again.
    const double rounding = 1e-12 * (loadMagnitude + containerMagnitude);
    return !(loadTotal <= containerTotal + rounding);
}

QString refusalFor(const GridCells& loads, const GridCells& containers, const plat::FormatSettings& fs,
                   QStringList* args) {
    const qint64 blocks = tables::entryCount(loads);
    const qint64 boxes = tables::entryCount(containers);
    if (blocks == 0) return QStringLiteral("Please add loads!");
    if (boxes == 0) return QStringLiteral("Please add containers!");
    if (const NumberFault fault = firstUnusableNumber(loads, containers, fs); fault.row > 0) {
        if (args) *args = QStringList{fault.name, QString::number(fault.row)};
        return fault.format;
    }
    const auto [loadVolume, loadMagnitude] =
        sums(blocks, [&](qint64 row) { return tables::loadVolume(loads, row, fs); });
    const auto [roomVolume, roomMagnitude] =
        sums(boxes, [&](qint64 row) { return tables::containerVolumeLimit(containers, row, fs); });
    if (totalExceeds(loadVolume, roomVolume, loadMagnitude, roomMagnitude))
        return QStringLiteral("Insufficient container volume!");
    if (tables::totalLoadLimit(containers) < blocks) return QStringLiteral("Insufficient load limit!");
    // Only when every container has a weight limit: one without carries any weight.
    const auto [loadWeight, loadWeightMagnitude] =
        sums(blocks, [&](qint64 row) { return tables::loadWeight(loads, row, fs); });
    const auto [roomWeight, roomWeightMagnitude] =
        sums(boxes, [&](qint64 row) { return tables::containerWeightLimit(containers, row, fs); });
    if (std::isfinite(roomWeight) &&
        totalExceeds(loadWeight, roomWeight, loadWeightMagnitude, roomWeightMagnitude))
        return QStringLiteral("Insufficient container weight limit!");
    return QString();
}

NumberFault firstUnusableNumber(const GridCells& loads, const GridCells& containers,
                                const plat::FormatSettings& fs) {
    NumberFault fault;
    const qint64 blocks = tables::entryCount(loads);
    for (qint64 row = 1; row <= blocks; ++row) {
        const QString& text = loads.at(tables::kWeight, row);
        if (!std::isnan(tables::weightOf(text, fs))) continue;
        fault.inLoads = true;
        fault.row = row;
        fault.name = loads.at(tables::kLoadName, row);
        fault.message = QStringLiteral("the weight of load %1 is not a number of 0 or more: '%2'")
                            .arg(fault.name.left(40), quoted(text));
        fault.format = QStringLiteral("The weight of load %s (row %s) is not a number of 0 or more.");
        return fault;
    }
    const qint64 boxes = tables::entryCount(containers);
    for (qint64 row = 1; row <= boxes; ++row) {
        const QString& text = containers.at(tables::kWeightLimit, row);
        const QString& volumeText = containers.at(tables::kVolumeLimit, row);
        double volumeLimit = 0;
        fault.row = row;
        fault.name = containers.at(tables::kContainerName, row);
        if (std::isnan(tables::weightLimitOf(text, fs))) {
            fault.message =
                QStringLiteral("the weight limit of container %1 is not a number of 0 or more: '%2'")
                    .arg(fault.name.left(40), quoted(text));
            fault.format =
                QStringLiteral("The weight limit of container %s (row %s) is not a number of 0 or more.");
            return fault;
        }
        // A limit that does not convert is the runtime's error, raised by the search's set-up.
        if (plat::tryStrToFloat(volumeText, volumeLimit, fs) && volumeLimit < 0) {
            fault.message = QStringLiteral("the volume limit of container %1 is negative: '%2'")
                                .arg(fault.name.left(40), quoted(volumeText));
            fault.format = QStringLiteral("The volume limit of container %s (row %s) is negative.");
            return fault;
        }
    }
    return {};
}

LimitError firstUnreadableLimit(const GridCells& containers, const plat::FormatSettings& fs) {
    const qint64 n = tables::entryCount(containers);
    for (qint64 row = 1; row <= n; ++row) {
        // The same conversions, in the same order, as the search's set-up.
        try {
            (void)plat::strToFloat(containers.at(tables::kVolumeLimit, row), fs);
            if (plat::strToInt(containers.at(tables::kLoadLimit, row)) < 0) throw plat::RangeError();
        } catch (const plat::RtlError& e) {
            return {row, e.message()};
        }
    }
    return {};
}

LimitError firstUnusableVolume(const GridCells& loads, const plat::FormatSettings& fs) {
    const qint64 n = tables::entryCount(loads);
    for (qint64 row = 1; row <= n; ++row) {
        const QString& text = loads.at(tables::kVolume, row);
        double volume = 0;
        if (!plat::tryStrToFloat(text, volume, fs) || !std::isfinite(volume) || volume < 0) {
            const QString shown = quoted(text);
            return {row, QStringLiteral("the volume of load %1 is not a number of 0 or more: '%2'")
                             .arg(loads.at(tables::kLoadName, row).left(40), shown)};
        }
    }
    return {};
}

}  // namespace planning

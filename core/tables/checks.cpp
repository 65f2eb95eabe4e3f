#include "core/tables/checks.h"

#include <cmath>

#include "core/platform/rtlerror.h"
#include "core/tables/tables.h"

namespace planning {

QString refusalFor(const GridCells& loads, const GridCells& containers, const plat::FormatSettings& fs) {
    const qint64 blocks = tables::entryCount(loads);
    const qint64 boxes = tables::entryCount(containers);
    if (blocks == 0) return QStringLiteral("Please add loads!");
    if (boxes == 0) return QStringLiteral("Please add containers!");
    // Written as "not <=" so a total that is not a number refuses too.
    if (!(tables::totalLoadVolume(loads, fs) <= tables::totalContainerVolume(containers, fs)))
        return QStringLiteral("Insufficient container volume!");
    if (tables::totalLoadLimit(containers) < blocks) return QStringLiteral("Insufficient load limit!");
    return QString();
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
            // Long texts (a file read with the wrong separator, random bytes)
            // are quoted in part.
            const QString shown = text.size() > 40 ? text.left(40) + QStringLiteral("...") : text;
            return {row, QStringLiteral("the volume of load %1 is not a number of 0 or more: '%2'")
                             .arg(loads.at(tables::kLoadName, row).left(40), shown)};
        }
    }
    return {};
}

}  // namespace planning

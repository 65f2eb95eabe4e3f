/*
 * Takes one container's loaded volume and weight, plus its limits read from the container table,
 * and stores them in a ContainerFill. From that record it answers the bar shares, the rounded
 * percents, the tooltip and the results list's item-data roles. The shares and the percents pass
 * through the same guard, so a limit that is 0, negative or not finite gives both no bar and a "-"
 * percent. formatArgs fills in the translated tooltip formats.
 */
#include "core/tables/fillbar.h"

#include <algorithm>
#include <cmath>

#include "core/i18n/catalogue.h"
#include "core/tables/tables.h"

ContainerFill containerFillAt(const GridCells& containers, qint64 n, double loadedVolume, qint64 loadsPlaced,
                              const plat::FormatSettings& fs, double loadedWeight) {
    ContainerFill fill;
    fill.loadedWeight = loadedWeight;
    fill.weightLimit = tables::containerWeightLimit(containers, n, fs);
    fill.loadedVolume = loadedVolume;
    fill.volumeLimit = tables::containerVolumeLimit(containers, n, fs);
    fill.loadLimit = tables::containerLoadLimit(containers, n);
    fill.loadsPlaced = loadsPlaced;
    return fill;
}

namespace {
// loaded over limit, clamped to 0..1; none for a limit that is 0, negative or
// not finite.
std::optional<double> barShare(double loaded, double limit) {
    // Written as "not > 0" so that a NaN limit is refused too; a share that comes out NaN from a
    // NaN loaded value is caught by the next test.
    if (!std::isfinite(limit) || !(limit > 0)) return std::nullopt;
    const double share = loaded / limit;
    if (std::isnan(share)) return std::nullopt;
    // An over-full container gives 1: 12 loaded of 10 is a share of 1.2, drawn as 1.
    return std::clamp(share, 0.0, 1.0);
}
}  // namespace

std::optional<double> fillFraction(const ContainerFill& fill) {
    return barShare(fill.loadedVolume, fill.volumeLimit);
}

std::optional<double> weightFillFraction(const ContainerFill& fill) {
    return barShare(fill.loadedWeight, fill.weightLimit);
}

namespace {
// The share itself, not the bar's clamped length: a limit lowered after the
// calculation shows as more than 100.
std::optional<double> percentOf(double loaded, double limit) {
    const double share = loaded / limit;
    // Rounds to one decimal by way of tenths of a percent: 3 of 8 is a share of 0.375, which is
    // 375 after the product and 37.5 after the division.
    double p = std::round(share * 1000.0) / 10.0;
    // A share that overflows or is NaN yields no percent.
    if (!std::isfinite(p)) return std::nullopt;
    // Rounding never reaches a full or an empty container that is not one.
    if (p == 100.0 && share != 1.0) p = share < 1.0 ? 99.9 : 100.1;
    if (p == 0.0 && share > 0.0) p = 0.1;
    if (p == 0.0) p = 0.0;  // no "-0"
    return p;
}
}  // namespace

std::optional<double> fillPercent(const ContainerFill& fill) {
    // The fraction's guard runs first, so percentOf never divides by a limit that is 0, negative
    // or not finite.
    if (!fillFraction(fill)) return std::nullopt;
    return percentOf(fill.loadedVolume, fill.volumeLimit);
}

QString fillPercentText(const ContainerFill& fill, const plat::FormatSettings& fs) {
    const std::optional<double> p = fillPercent(fill);
    return p ? plat::floatToStr(*p, fs) : QStringLiteral("-");
}

std::optional<double> weightFillPercent(const ContainerFill& fill) {
    if (!weightFillFraction(fill)) return std::nullopt;
    return percentOf(fill.loadedWeight, fill.weightLimit);
}

QString weightFillPercentText(const ContainerFill& fill, const plat::FormatSettings& fs) {
    const std::optional<double> p = weightFillPercent(fill);
    return p ? plat::floatToStr(*p, fs) : QStringLiteral("-");
}

QString fillToolTip(const QString& containerName, const ContainerFill& fill, const plat::FormatSettings& fs) {
    // The "%%" in the format comes out as a single "%" through formatArgs.
    QString tip = formatArgs(
        Translate(QStringLiteral("%s: %s of %s (%s %%), %s of %s loads")),
        {containerName, plat::floatToStr(fill.loadedVolume, fs), plat::floatToStr(fill.volumeLimit, fs),
         fillPercentText(fill, fs), QString::number(fill.loadsPlaced), QString::number(fill.loadLimit)});
    // Only the infinite default means no weight limit; a NaN limit still adds the weight part, and
    // its percent then reads "-".
    if (fill.weightLimit != INFINITY)
        tip += formatArgs(Translate(QStringLiteral(", %s of %s kg (%s %%)")),
                          {plat::floatToStr(fill.loadedWeight, fs), plat::floatToStr(fill.weightLimit, fs),
                           weightFillPercentText(fill, fs)});
    return tip;
}

QVariant fillData(const QString& containerName, const ContainerFill& fill, int column, int role,
                  const plat::FormatSettings& fs) {
    switch (role) {
        case Qt::ToolTipRole:
            return fillToolTip(containerName, fill, fs);
        case FillLoadedVolumeRole:
            return fill.loadedVolume;
        case FillVolumeLimitRole:
            return fill.volumeLimit;
        case FillLoadLimitRole:
            return fill.loadLimit;
        case FillLoadsPlacedRole:
            return fill.loadsPlaced;
        case FillFractionRole:
            // The other roles answer in every column; the two shares answer only in the bar's
            // column, so no other cell paints a bar.
            if (column != kFillBarColumn) return {};
            if (const auto share = fillFraction(fill)) return *share;
            return {};
        case FillWeightFractionRole:
            if (column != kFillBarColumn) return {};
            if (const auto share = weightFillFraction(fill)) return *share;
            return {};
        default:
            return {};
    }
}

QString formatArgs(const QString& format, const QStringList& args) {
    QString out;
    out.reserve(format.size() + 16 * args.size());
    qsizetype next = 0;
    for (qsizetype i = 0; i < format.size(); ++i) {
        // A "%" at the end of the format, or one followed by anything but "%" or "s", is copied as
        // it stands.
        if (format[i] == QLatin1Char('%') && i + 1 < format.size()) {
            if (format[i + 1] == QLatin1Char('%')) {
                out += QLatin1Char('%');
                ++i;
                continue;
            }
            if (format[i + 1] == QLatin1Char('s')) {
                // When there are more "%s" than arguments, QStringList::value gives an empty text
                // for each missing one; extra arguments go unused.
                out += args.value(next++);
                ++i;
                continue;
            }
        }
        out += format[i];
    }
    return out;
}

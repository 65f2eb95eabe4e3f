/*
 * Turns the text cells of the loads and containers grids into numbers on demand and sums them.
 * entryCount fixes how many rows every total reads: rows from 1 up to the first empty name cell.
 * The volume and load-limit readers count unreadable text as 0. The weight readers share
 * readWeight, which gives a default for an empty cell and NaN for bad text, so that bad text
 * carries into any total. volumeText builds a Volume cell from three dimension texts.
 */
#include "core/tables/tables.h"

#include <cmath>

namespace tables {

namespace {
// The sum of read(row) over the table's entries, in row order.
template <typename Read>
double sumOverEntries(const GridCells& g, Read read) {
    // A NaN from any row makes the sum NaN, and one infinite limit makes it infinite.
    double sum = 0;
    const qint64 n = entryCount(g);
    for (qint64 i = 1; i <= n; ++i) sum += read(i);
    return sum;
}
}  // namespace

qint64 entryCount(const GridCells& g) {
    // Counting stops at the first empty name: with rows 1, 2 and 4 named, the result is 2 and row
    // 4 is left out of every total.
    qint64 n = 0;
    while (n < GridCells::kDataRows && !g.at(0, n + 1).isEmpty()) ++n;
    return n;
}

double floatOrZero(const QString& text, const plat::FormatSettings& fs) {
    double v = 0;
    return plat::tryStrToFloat(text, v, fs) ? v : 0.0;
}

std::int32_t intOrZero(const QString& text) {
    std::int32_t v = 0;
    return plat::tryStrToInt(text, v) ? v : 0;
}

double loadVolume(const GridCells& loads, qint64 row, const plat::FormatSettings& fs) {
    return floatOrZero(loads.at(kVolume, row), fs);
}

double containerVolumeLimit(const GridCells& containers, qint64 row, const plat::FormatSettings& fs) {
    return floatOrZero(containers.at(kVolumeLimit, row), fs);
}

std::int32_t containerLoadLimit(const GridCells& containers, qint64 row) {
    return intOrZero(containers.at(kLoadLimit, row));
}

bool hasWeights(const GridCells& g, bool loads) {
    const int col = weightColumn(loads);
    // Unlike the totals, this scans all kDataRows rows, so a weight in a row below a gap in the
    // names still counts.
    for (int row = 1; row <= GridCells::kDataRows; ++row)
        if (!g.at(col, row).isEmpty()) return true;
    return false;
}

namespace {
double readWeight(const QString& text, const plat::FormatSettings& fs, double empty) {
    if (text.trimmed().isEmpty()) return empty;
    double v = 0;
    // A failed parse, infinity and a negative value all give NaN: "-1" reads as NaN, while blank
    // text gives the empty value.
    if (!plat::tryStrToFloat(text, v, fs) || !std::isfinite(v) || v < 0) return std::nan("");
    return v;
}
}  // namespace

double weightOf(const QString& text, const plat::FormatSettings& fs) {
    return readWeight(text, fs, 0.0);
}

double weightLimitOf(const QString& text, const plat::FormatSettings& fs) {
    return readWeight(text, fs, INFINITY);
}

double loadWeight(const GridCells& loads, qint64 row, const plat::FormatSettings& fs) {
    return weightOf(loads.at(kWeight, row), fs);
}

double containerWeightLimit(const GridCells& containers, qint64 row, const plat::FormatSettings& fs) {
    return weightLimitOf(containers.at(kWeightLimit, row), fs);
}

double totalLoadWeight(const GridCells& loads, const plat::FormatSettings& fs) {
    return sumOverEntries(loads, [&](qint64 i) { return loadWeight(loads, i, fs); });
}

double totalWeightLimit(const GridCells& containers, const plat::FormatSettings& fs) {
    return sumOverEntries(containers, [&](qint64 i) { return containerWeightLimit(containers, i, fs); });
}

double totalLoadVolume(const GridCells& loads, const plat::FormatSettings& fs) {
    return sumOverEntries(loads, [&](qint64 i) { return loadVolume(loads, i, fs); });
}

double totalContainerVolume(const GridCells& containers, const plat::FormatSettings& fs) {
    return sumOverEntries(containers, [&](qint64 i) { return containerVolumeLimit(containers, i, fs); });
}

qint64 totalLoadLimit(const GridCells& containers) {
    qint64 sum = 0;
    const qint64 n = entryCount(containers);
    for (qint64 i = 1; i <= n; ++i) sum += containerLoadLimit(containers, i);
    return sum;
}

QString volumeText(const QString& w, const QString& l, const QString& h, const plat::FormatSettings& fs) {
    double W, L, H;
    if (!plat::tryStrToFloat(w, W, fs) || !plat::tryStrToFloat(l, L, fs) || !plat::tryStrToFloat(h, H, fs))
        return QString();
    // The product is formed in long double before the division; for example, 100, 200 and 50 give
    // 1000000 / 1000000 = 1.
    const long double product = static_cast<long double>(W) * L * H / 1000000.0L;
    const double volume = static_cast<double>(product);
    if (!std::isfinite(volume)) return QString();  // overflow empties the cell
    return plat::floatToStr(volume, fs);
}

}  // namespace tables

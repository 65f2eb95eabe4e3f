#include "core/tables/tables.h"

#include <cmath>

namespace tables {

qint64 entryCount(const GridCells& g) {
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

double blockVolume(const GridCells& s1, qint64 row, const plat::FormatSettings& fs) {
    return floatOrZero(s1.at(kVolume, row), fs);
}

double containerVolume(const GridCells& s2, qint64 row, const plat::FormatSettings& fs) {
    return floatOrZero(s2.at(kVolumeLimit, row), fs);
}

std::int32_t containerLoadLimit(const GridCells& s2, qint64 row) {
    return intOrZero(s2.at(kLoadLimit, row));
}

double totalLoadVolume(const GridCells& s1, const plat::FormatSettings& fs) {
    double sum = 0;
    const qint64 n = entryCount(s1);
    for (qint64 i = 1; i <= n; ++i) sum += blockVolume(s1, i, fs);
    return sum;
}

double totalContainerVolume(const GridCells& s2, const plat::FormatSettings& fs) {
    double sum = 0;
    const qint64 n = entryCount(s2);
    for (qint64 i = 1; i <= n; ++i) sum += containerVolume(s2, i, fs);
    return sum;
}

qint64 totalLoadLimit(const GridCells& s2) {
    qint64 sum = 0;
    const qint64 n = entryCount(s2);
    for (qint64 i = 1; i <= n; ++i) sum += containerLoadLimit(s2, i);
    return sum;
}

QString volumeText(const QString& w, const QString& l, const QString& h, const plat::FormatSettings& fs) {
    double W, L, H;
    if (!plat::tryStrToFloat(w, W, fs) || !plat::tryStrToFloat(l, L, fs) || !plat::tryStrToFloat(h, H, fs))
        return QString();
    const long double product = static_cast<long double>(W) * L * H / 1000000.0L;
    const double volume = static_cast<double>(product);
    if (!std::isfinite(volume)) return QString();  // overflow empties the cell
    return plat::floatToStr(volume, fs);
}

}  // namespace tables

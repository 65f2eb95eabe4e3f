#include "core/engine/placement.h"

#include <algorithm>
#include <cmath>

bool allFinite(const std::vector<double>& volumes, const std::vector<ExactContainer>& containers) {
    return std::all_of(volumes.begin(), volumes.end(), [](double v) { return std::isfinite(v); }) &&
           std::all_of(containers.begin(), containers.end(),
                       [](const ExactContainer& c) { return std::isfinite(c.volumeLimit); });
}

bool fitsInOrder(const std::vector<double>& volumes, double limit, const std::vector<std::int32_t>& order) {
    double total = 0;
    for (std::int32_t b : order) {
        const double v = volumes[size_t(b)];
        if (!(limit >= total + v)) return false;
        total = v + total;
    }
    return true;
}

double placedVolume(const std::vector<double>& volumes, const std::vector<std::int32_t>& order) {
    double total = 0;
    for (std::int32_t b : order) total = volumes[size_t(b)] + total;
    return total;
}

bool verifyPlacement(const std::vector<double>& volumes, const std::vector<ExactContainer>& containers,
                     const PlacingOrder& placingOrder) {
    if (placingOrder.size() != containers.size()) return false;
    std::vector<char> seen(volumes.size(), 0);
    size_t placed = 0;
    for (size_t c = 0; c < containers.size(); ++c) {
        const auto& o = placingOrder[c];
        if (std::int64_t(o.size()) > std::max<std::int32_t>(0, containers[c].loadLimit)) return false;
        for (std::int32_t b : o) {
            if (b < 0 || size_t(b) >= volumes.size() || seen[size_t(b)]) return false;
            seen[size_t(b)] = 1;
            ++placed;
        }
        if (!fitsInOrder(volumes, containers[c].volumeLimit, o)) return false;
    }
    return placed == volumes.size();
}

bool orderToFit(const std::vector<double>& volumes, double limit, std::vector<std::int32_t>& order) {
    const std::vector<std::int32_t> given = order;
    std::stable_sort(order.begin(), order.end(),
                     [&](std::int32_t a, std::int32_t b) { return volumes[size_t(a)] > volumes[size_t(b)]; });
    if (fitsInOrder(volumes, limit, order)) return true;
    std::reverse(order.begin(), order.end());
    if (fitsInOrder(volumes, limit, order)) return true;
    order = given;
    return fitsInOrder(volumes, limit, order);
}

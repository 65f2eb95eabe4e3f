/*
 * Checks and orders assignments with the same floating-point sums the program uses, so an
 * assignment that passes here passes the program's own fit test. fitsInOrder is the core:
 * verifyPlacement applies it to every container, orderToFit tries a few orders against it, and
 * placedVolume repeats its summation. When weights are not empty, they go through the same test
 * against each weight limit.
 */
#include "core/engine/placement.h"

#include <algorithm>
#include <cmath>

bool allFinite(const std::vector<double>& volumes, const std::vector<ExactContainer>& containers) {
    return std::all_of(volumes.begin(), volumes.end(), [](double v) { return std::isfinite(v); }) &&
           std::all_of(containers.begin(), containers.end(),
                       [](const ExactContainer& c) { return std::isfinite(c.volumeLimit); });
}

Weights weightsThatMatter(const std::vector<double>& weights, const std::vector<ExactContainer>& containers) {
    // The negated comparisons make a NaN weight limit count as a limit and a NaN weight count as
    // heavy.
    const bool limited = std::any_of(containers.begin(), containers.end(),
                                     [](const ExactContainer& c) { return !(c.weightLimit == INFINITY); });
    const bool heavy = std::any_of(weights.begin(), weights.end(), [](double w) { return !(w == 0); });
    return limited && heavy ? weights : Weights{};
}

bool allUsable(const std::vector<double>& volumes, const Weights& weights,
               const std::vector<ExactContainer>& containers) {
    // A NaN weight limit fails c.weightLimit >= 0, so it makes the table unusable.
    return allFinite(volumes, containers) &&
           std::all_of(weights.begin(), weights.end(), [](double w) { return std::isfinite(w) && w >= 0; }) &&
           std::all_of(containers.begin(), containers.end(),
                       [](const ExactContainer& c) { return c.weightLimit >= 0; });
}

bool fitsInOrder(const std::vector<double>& volumes, double limit, const std::vector<std::int32_t>& order) {
    double total = 0;
    for (std::int32_t b : order) {
        const double v = volumes[size_t(b)];
        // Negated so that a NaN total, volume or limit fails the test. For example, with limit 10
        // and volumes 6 then 4, the second step passes because 10 >= 6 + 4; one more load of 1
        // then fails.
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
    return verifyPlacement(volumes, Weights{}, containers, placingOrder);
}

bool verifyPlacement(const std::vector<double>& volumes, const Weights& weights,
                     const std::vector<ExactContainer>& containers, const PlacingOrder& placingOrder) {
    if (!weights.empty() && weights.size() != volumes.size()) return false;
    if (placingOrder.size() != containers.size()) return false;
    std::vector<char> seen(volumes.size(), 0);
    size_t placed = 0;
    for (size_t c = 0; c < containers.size(); ++c) {
        const auto& o = placingOrder[c];
        // A negative load limit is clamped to 0, so that container may hold no loads.
        if (std::int64_t(o.size()) > std::max<std::int32_t>(0, containers[c].loadLimit)) return false;
        for (std::int32_t b : o) {
            // A load number out of range, or one already seen in any container, fails the whole
            // placement.
            if (b < 0 || size_t(b) >= volumes.size() || seen[size_t(b)]) return false;
            seen[size_t(b)] = 1;
            ++placed;
        }
        if (!fitsInOrder(volumes, containers[c].volumeLimit, o)) return false;
        if (!weights.empty() && !fitsInOrder(weights, containers[c].weightLimit, o)) return false;
    }
    // Every load must be placed somewhere; with no loads and all orders empty this holds.
    return placed == volumes.size();
}

bool orderToFit(const std::vector<double>& volumes, double limit, std::vector<std::int32_t>& order) {
    // Kept so the given order can be restored and tried last when neither sorted order fits.
    const std::vector<std::int32_t> given = order;
    // The stable sort keeps equal volumes in their given order, so the result is repeatable.
    std::stable_sort(order.begin(), order.end(),
                     [&](std::int32_t a, std::int32_t b) { return volumes[size_t(a)] > volumes[size_t(b)]; });
    if (fitsInOrder(volumes, limit, order)) return true;
    std::reverse(order.begin(), order.end());
    if (fitsInOrder(volumes, limit, order)) return true;
    order = given;
    return fitsInOrder(volumes, limit, order);
}

bool orderToFit(const std::vector<double>& volumes, const Weights& weights, const ExactContainer& container,
                std::vector<std::int32_t>& order) {
    if (weights.empty()) return orderToFit(volumes, container.volumeLimit, order);
    const auto fits = [&] {
        return fitsInOrder(volumes, container.volumeLimit, order) &&
               fitsInOrder(weights, container.weightLimit, order);
    };
    const std::vector<std::int32_t> given = order;
    // Tries decreasing and then increasing volume, then decreasing and increasing weight. The
    // weight sort starts from the reversed, increasing-volume order, so equal weights keep that
    // order.
    for (const std::vector<double>* key : {&volumes, &weights}) {
        std::stable_sort(order.begin(), order.end(), [&](std::int32_t a, std::int32_t b) {
            return (*key)[size_t(a)] > (*key)[size_t(b)];
        });
        if (fits()) return true;
        std::reverse(order.begin(), order.end());
        if (fits()) return true;
    }
    order = given;
    return fits();
}

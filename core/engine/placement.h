#pragma once
#include <cmath>
#include <cstdint>
#include <vector>

// The program's own arithmetic over an assignment, shared by every part of
// the exact search that hands an assignment on to be listed.

// The limits of one container.
struct ExactContainer {
    double volumeLimit = 0;
    // A negative limit is taken as 0: such a container takes no load.
    std::int32_t loadLimit = 0;
    // Kilograms; infinity when the container has none.
    double weightLimit = INFINITY;
};

// Load weights travel beside the volumes as a second vector of the same
// length, or empty when weight cannot decide anything (no load weighs
// anything, or no container has a weight limit): then every function here
// does exactly what it does without weights. Weights are finite and 0 or more.
using Weights = std::vector<double>;
inline double weightAt(const Weights& weights, std::int32_t load) {
    return weights.empty() ? 0.0 : weights[size_t(load)];
}
// The weights worth carrying: empty unless some load weighs something and
// some container has a weight limit.
Weights weightsThatMatter(const std::vector<double>& weights, const std::vector<ExactContainer>& containers);

// For every container its loads (0-based, table order numbers) in the order
// of placing.
using PlacingOrder = std::vector<std::vector<std::int32_t>>;

// True when every volume and every volume limit is a finite number: only
// such tables have a sound model, bounds or measure.
bool allFinite(const std::vector<double>& volumes, const std::vector<ExactContainer>& containers);
// The same, and every weight finite and 0 or more, every weight limit 0 or
// more (infinity: none).
bool allUsable(const std::vector<double>& volumes, const Weights& weights,
               const std::vector<ExactContainer>& containers);

// The program's fit test over one container's loads in this order: "limit not
// less than total plus volume" on doubles, total := volume + total.
bool fitsInOrder(const std::vector<double>& volumes, double limit, const std::vector<std::int32_t>& order);

// True when placingOrder places every load exactly once, no container gets more
// loads than its load limit, and every placement passes the program's fit
// test in that order.
bool verifyPlacement(const std::vector<double>& volumes, const std::vector<ExactContainer>& containers,
                     const PlacingOrder& placingOrder);
// The same with weights: every placement also passes the fit test of the
// weight limit, summed the same way ("limit not less than total plus
// weight", total := weight + total).
bool verifyPlacement(const std::vector<double>& volumes, const Weights& weights,
                     const std::vector<ExactContainer>& containers, const PlacingOrder& placingOrder);

// The container's loaded volume after placing its loads in order, summed as
// the program sums it.
double placedVolume(const std::vector<double>& volumes, const std::vector<std::int32_t>& order);

// Puts one container's loads into an order that passes the program's fit
// test: by decreasing volume, by increasing volume, or as given. False when
// none of them does.
bool orderToFit(const std::vector<double>& volumes, double limit, std::vector<std::int32_t>& order);
// The same for both fit tests at once: by decreasing and increasing volume,
// by decreasing and increasing weight, or as given.
bool orderToFit(const std::vector<double>& volumes, const Weights& weights, const ExactContainer& container,
                std::vector<std::int32_t>& order);

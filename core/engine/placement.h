#pragma once
#include <cstdint>
#include <vector>

// The program's own arithmetic over an assignment, shared by every part of
// the exact search that hands an assignment on to be listed.

// The two limits of one container.
struct ExactContainer {
    double volumeLimit = 0;
    // A negative limit is taken as 0: such a container takes no load.
    std::int32_t loadLimit = 0;
};

// For every container its loads (0-based, table order numbers) in the order
// of placing.
using PlacingOrder = std::vector<std::vector<std::int32_t>>;

// True when every volume and every volume limit is a finite number: only
// such tables have a sound model, bounds or measure.
bool allFinite(const std::vector<double>& volumes, const std::vector<ExactContainer>& containers);

// The program's fit test over one container's loads in this order: "limit not
// less than total plus volume" on doubles, total := volume + total.
bool fitsInOrder(const std::vector<double>& volumes, double limit, const std::vector<std::int32_t>& order);

// True when placingOrder places every load exactly once, no container gets more
// loads than its load limit, and every placement passes the program's fit
// test in that order.
bool verifyPlacement(const std::vector<double>& volumes, const std::vector<ExactContainer>& containers,
                     const PlacingOrder& placingOrder);

// The container's loaded volume after placing its loads in order, summed as
// the program sums it.
double placedVolume(const std::vector<double>& volumes, const std::vector<std::int32_t>& order);

// Puts one container's loads into an order that passes the program's fit
// test: by decreasing volume, by increasing volume, or as given. False when
// none of them does.
bool orderToFit(const std::vector<double>& volumes, double limit, std::vector<std::int32_t>& order);

#pragma once
// Test support: planted tables, whose assignment is known by construction.
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <random>
#include <vector>

struct PlantedTable {
    std::vector<double> volumes;     // the loads, shuffled
    std::vector<double> limits;      // each container's volume limit
    std::vector<int> loadLimits;     // each container's load limit
};

// Cuts one container's volume limit into `count` loads of random weights,
// together (1 - spare) of it, three decimals each, rounded down.
inline void cutInto(std::mt19937_64& gen, int count, double limit, double spare, std::vector<double>& volumes) {
    std::uniform_real_distribution<double> weightDist(0.5, 1.5);
    std::vector<double> w(static_cast<size_t>(count));
    double sum = 0;
    for (double& x : w) sum += (x = weightDist(gen));
    for (double x : w) volumes.push_back(std::floor(x / sum * limit * (1 - spare) * 1000) / 1000);
}

// loads x containers, each container filled to (1 - spare) of its volume
// limit by its planted loads (three decimals, rounded down); load limits of
// the planted count plus `extra`, or, for extra < 0, loads fall into
// containers at random and each limit is the number planted there (many
// limits of 0 or 1). The same seed gives the same table.
inline PlantedTable plantTable(int loads, int containers, double spare, int extra, std::uint64_t seed) {
    std::mt19937_64 gen(seed);
    std::uniform_real_distribution<double> limitDist(900, 1100);
    std::vector<int> counts(size_t(containers), 0);
    if (extra < 0) {
        std::uniform_int_distribution<int> pick(0, containers - 1);
        for (int i = 0; i < loads; ++i) ++counts[size_t(pick(gen))];
    } else {
        for (int c = 0; c < containers; ++c) counts[size_t(c)] = loads / containers + (c < loads % containers);
    }
    PlantedTable t;
    for (int c = 0; c < containers; ++c) {
        const int count = counts[size_t(c)];
        const double limit = std::round(limitDist(gen));
        t.limits.push_back(limit);
        t.loadLimits.push_back(count + std::max(extra, 0));
        cutInto(gen, count, limit, spare, t.volumes);
    }
    std::shuffle(t.volumes.begin(), t.volumes.end(), gen);
    return t;
}

// `containers` containers of one volume limit (1000) and no load limit to
// speak of (every load), and `loads` loads cut from k of them, each of the k
// filled to (1 - spare) (three decimals, rounded down): k containers
// suffice, and for a spare under 1/k the volume shows that k - 1 do not.
inline PlantedTable plantFewestTable(int loads, int k, int containers, double spare, std::uint64_t seed) {
    std::mt19937_64 gen(seed);
    PlantedTable t;
    t.limits.assign(size_t(containers), 1000);
    t.loadLimits.assign(size_t(containers), loads);
    for (int c = 0; c < k; ++c) cutInto(gen, loads / k + (c < loads % k), 1000, spare, t.volumes);
    std::shuffle(t.volumes.begin(), t.volumes.end(), gen);
    return t;
}

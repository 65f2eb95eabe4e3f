#pragma once
// Test support: planted tables, whose assignment is known by construction.
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <random>
#include <vector>

struct PlantedTable {
    std::vector<double> volumes;       // the loads, shuffled
    std::vector<double> limits;        // each container's volume limit
    std::vector<int> loadLimits;       // each container's load limit
    std::vector<double> weights;       // the loads' weights (plantWeightTable), in the volumes' order
    std::vector<double> weightLimits;  // each container's weight limit (plantWeightTable)
};

// Cuts one container's volume limit into `count` loads of random weights,
// together (1 - spare) of it, three decimals each, rounded down.
inline void cutInto(std::mt19937_64& gen, int count, double limit, double spare,
                    std::vector<double>& volumes) {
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
        for (int c = 0; c < containers; ++c)
            counts[size_t(c)] = loads / containers + (c < loads % containers);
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

// Shuffles the loads, each volume keeping its weight.
inline void shuffleLoads(std::mt19937_64& gen, PlantedTable& t) {
    std::vector<size_t> order(t.volumes.size());
    for (size_t i = 0; i < order.size(); ++i) order[i] = i;
    std::shuffle(order.begin(), order.end(), gen);
    std::vector<double> volumes, weights;
    for (size_t i : order) {
        volumes.push_back(t.volumes[i]);
        weights.push_back(t.weights[i]);
    }
    t.volumes.swap(volumes);
    t.weights.swap(weights);
}

// As plantTable (load limits of the planted count plus `extra`, extra >= 0),
// and every container also filled to (1 - weightSpare) of a weight limit of
// 20,000 to 30,000 kg by its loads' weights, cut at random apart from the
// volumes, so that volume and weight are tight at once and a load's weight
// says nothing of its volume. The same seed gives the same table.
inline PlantedTable plantWeightTable(int loads, int containers, double spare, double weightSpare, int extra,
                                     std::uint64_t seed) {
    std::mt19937_64 gen(seed);
    std::uniform_real_distribution<double> limitDist(900, 1100), weightLimitDist(20000, 30000);
    PlantedTable t;
    for (int c = 0; c < containers; ++c) {
        const int count = loads / containers + (c < loads % containers);
        const double limit = std::round(limitDist(gen));
        const double weightLimit = std::round(weightLimitDist(gen));
        t.limits.push_back(limit);
        t.loadLimits.push_back(count + std::max(extra, 0));
        t.weightLimits.push_back(weightLimit);
        cutInto(gen, count, limit, spare, t.volumes);
        cutInto(gen, count, weightLimit, weightSpare, t.weights);
    }
    shuffleLoads(gen, t);
    return t;
}

// As plantFewestTable, but weight sets the count: every container also has a
// weight limit of 25,000 kg, the loads of each of the k are cut from (1 -
// spare) of it by weight and from only half the volume limit by volume, so k
// containers suffice, the weight shows that k - 1 do not (for a spare under
// 1/k), and the volume alone would allow about k / 2.
inline PlantedTable plantFewestWeightTable(int loads, int k, int containers, double spare,
                                           std::uint64_t seed) {
    std::mt19937_64 gen(seed);
    PlantedTable t;
    t.limits.assign(size_t(containers), 1000);
    t.loadLimits.assign(size_t(containers), loads);
    t.weightLimits.assign(size_t(containers), 25000);
    for (int c = 0; c < k; ++c) {
        const int count = loads / k + (c < loads % k);
        cutInto(gen, count, 1000, 0.5, t.volumes);
        cutInto(gen, count, 25000, spare, t.weights);
    }
    shuffleLoads(gen, t);
    return t;
}

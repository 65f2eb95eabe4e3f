#pragma once
// Test support: the allocation search drawn draw by draw, exactly as it is
// described, the reference the program's searchers are measured against.
#include <QString>
#include <QStringList>
#include <QVector>
#include <cstdint>
#include <random>
#include <utility>
#include <vector>

#include "core/engine/attempt.h"
#include "core/platform/numconv.h"
#include "core/tables/gridcells.h"

// A fixed pair of tables (tests, benchmarks).
class FixedTableSource : public TableSource {
public:
    FixedTableSource(const GridCells& s1, const GridCells& s2) {
        s1_ = s1;
        s2_ = s2;
        version_ = 1;
    }
    void refresh() override {}
};

// Uniform random numbers in 1..n, one generator per thread.
class RandomSource {
public:
    explicit RandomSource(std::uint64_t seed) : gen_(seed) {}
    std::int32_t draw(std::int32_t n) { return std::uniform_int_distribution<std::int32_t>(1, n)(gen_); }

private:
    std::mt19937_64 gen_;
};

// The random allocation search: independent attempts, each drawing a load
// and a container until the draw budget is spent, placing the load when it
// fits. No backtracking, no optimisation.
class SearchKernel {
public:
    SearchKernel(TableSource& source, const plat::FormatSettings& fs, RandomSource& random);

    // One attempt over loads 1..L and containers 1..C. Raises ConvertError
    // or RangeError when a container's limits are not numbers / negative.
    // Returns true when the attempt placed every load.
    bool attempt(std::int32_t L, std::int32_t C);

    const QVector<LoadedContainer>& containers() const { return containers_; }
    // Load numbers in the order of placing.
    const std::vector<std::int32_t>& placedOrder() const { return order_; }
    std::int64_t attempts() const { return attempts_; }

private:
    void setUp(std::int32_t L, std::int32_t C);
    double loadVolume(std::int32_t b);

    TableSource& src_;
    plat::FormatSettings fs_;
    RandomSource& rnd_;
    QVector<LoadedContainer> containers_;
    std::vector<std::int32_t> order_;
    std::vector<char> placed_;
    std::vector<double> volumes_;  // parsed load volumes of the current copy
    std::vector<double> weights_;  // and weights
    quint64 volumesVersion_ = 0;
    // Copy version and (L, C) the container limits were last read for.
    quint64 limitsVersion_ = 0;
    std::pair<std::int32_t, std::int32_t> limitsFor_{-1, -1};
    std::int64_t attempts_ = 0;
};

#pragma once
#include <QString>
#include <QStringList>
#include <QVector>
#include <cstdint>
#include <random>
#include <utility>
#include <vector>

#include "core/planning/gridcells.h"
#include "core/platform/numconv.h"

// One load placed in a container.
struct TCBlock {
    QString Name;
    double Volume = 0;
};

// One container during an attempt.
struct TContainer {
    double MaxVolume = 0;
    std::int32_t MaxBlocks = 0;
    double TotalVolume = 0;
    std::int32_t TotalBlocks = 0;
    // Slots 0..TotalBlocks-1 hold the placed loads in the order of placing.
    // There are min(MaxBlocks, number of loads) slots: a container can never
    // take more loads than there are, however large its limit.
    QVector<TCBlock> CBlocks;
};

// The number of draws one attempt may make, shared by load and container draws.
inline constexpr std::int64_t DrawBudget = 10000;

// Where the search reads the tables. refresh() brings the copies up to date
// when the tables changed since the last call and is cheap otherwise; the
// kernel calls it at the moments an edit must be seen: at the start of each
// attempt and before each fit test.
class TableSource {
public:
    virtual ~TableSource() = default;
    virtual void refresh() = 0;
    const GridCells& loads() const { return s1_; }
    const GridCells& containers() const { return s2_; }
    // Raised whenever the copies were replaced.
    quint64 version() const { return version_; }

protected:
    GridCells s1_, s2_;
    quint64 version_ = 0;
};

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
    static std::uint64_t freshSeed();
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

    const QVector<TContainer>& containers() const { return containers_; }
    // Load numbers in the order of placing.
    const std::vector<std::int32_t>& placedOrder() const { return order_; }
    std::int64_t attempts() const { return attempts_; }

private:
    void setUp(std::int32_t L, std::int32_t C);
    double blockVolume(std::int32_t b);

    TableSource& src_;
    plat::FormatSettings fs_;
    RandomSource& rnd_;
    QVector<TContainer> containers_;
    std::vector<std::int32_t> order_;
    std::vector<char> placed_;
    std::vector<double> volumes_;  // parsed load volumes of the current copy
    quint64 volumesVersion_ = 0;
    // Copy version and (L, C) the container limits were last read for.
    quint64 limitsVersion_ = 0;
    std::pair<std::int32_t, std::int32_t> limitsFor_{-1, -1};
    std::int64_t attempts_ = 0;
};

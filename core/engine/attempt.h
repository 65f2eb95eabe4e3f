#pragma once
#include <QString>
#include <QVector>
#include <cmath>
#include <cstdint>
#include <vector>

#include "core/tables/gridcells.h"

// One load placed in a container.
struct PlacedLoad {  // TCBlock
    QString name;
    double volume = 0;
    double weight = 0;  // kilograms
};

// One container during an attempt.
struct LoadedContainer {            // TContainer
    double volumeLimit = 0;         // MaxVolume
    std::int32_t loadLimit = 0;     // MaxBlocks
    double loadedVolume = 0;        // TotalVolume
    std::int32_t loadCount = 0;     // TotalBlocks
    double weightLimit = INFINITY;  // kilograms; infinity: none
    double loadedWeight = 0;
    // Slots 0..loadCount-1 hold the placed loads in the order of placing.
    // There are min(loadLimit, number of loads) slots: a container can never
    // take more loads than there are, however large its limit.
    QVector<PlacedLoad> loads;  // CBlocks
};

// What a search ended with: the attempt to list and how many attempts ran.
struct SearchOutcome {
    bool complete = false;                  // the listed attempt placed every load
    std::int64_t attempts = 0;              // attempts finished by all searchers
    QVector<LoadedContainer> containers;    // the listed attempt; empty when none ran
    std::vector<std::int32_t> placedOrder;  // its load numbers in the order of placing
};

// The number of draws one attempt may make, shared by load and container draws.
inline constexpr std::int64_t DrawBudget = 10000;

// Where the search reads the tables. refresh() brings the copies up to date
// when the tables changed since the last call and is cheap otherwise; the
// search calls it at the moments an edit must be seen: at the start of each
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

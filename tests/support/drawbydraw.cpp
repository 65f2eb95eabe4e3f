/*
 * Runs the random allocation search one attempt at a time: each attempt resets or rebuilds the
 * per-container state through setUp, then keeps drawing a load and a container from the
 * RandomSource and places the load when volume and weight still fit. The source's version number
 * ties two caches to the table contents: container limits are parsed again only when the version
 * or (L, C) changes, and load volumes and weights only when the version changes. One draw counter,
 * shared by load draws and container draws, ends each attempt.
 */
#include "tests/support/drawbydraw.h"

#include <chrono>

#include "core/platform/rtlerror.h"
#include "core/tables/tables.h"

SearchKernel::SearchKernel(TableSource& source, const plat::FormatSettings& fs, RandomSource& random)
    : src_(source), fs_(fs), rnd_(random) {}

void SearchKernel::setUp(std::int32_t L, std::int32_t C) {
    src_.refresh();
    order_.clear();
    // Indexed by load number 1..L, so slot 0 stays unused; a 1 marks a load already placed in this
    // attempt.
    placed_.assign(size_t(std::max(L, 0)) + 1, 0);
    if (limitsVersion_ == src_.version() && limitsFor_ == std::pair(L, C)) {
        // The container cells are as they were at the last set-up: the same
        // limits again, so only the loads of the last attempt are taken out.
        for (LoadedContainer& k : containers_) {
            for (std::int32_t s = 0; s < k.loadCount; ++s) k.loads[s] = PlacedLoad{};
            k.loadedVolume = 0;
            k.loadedWeight = 0;
            k.loadCount = 0;
        }
        return;
    }
    // Cleared before parsing so that a ConvertError or RangeError thrown part-way leaves no match,
    // and the next call parses again instead of reusing half-read limits.
    limitsVersion_ = 0;
    containers_.clear();
    containers_.resize(std::max(C, 0));
    const GridCells& s2 = src_.containers();
    for (std::int32_t n = 1; n <= C; ++n) {
        LoadedContainer& k = containers_[n - 1];
        k.volumeLimit = plat::strToFloat(s2.at(tables::kVolumeLimit, n), fs_);
        k.loadLimit = plat::strToInt(s2.at(tables::kLoadLimit, n));
        if (k.loadLimit < 0) throw plat::RangeError();
        k.weightLimit = tables::containerWeightLimit(s2, n, fs_);
        // No container gets more slots than its load limit or than there are loads: limit 5 with L
        // = 3 gives three slots.
        k.loads.resize(std::min(k.loadLimit, std::max(L, 0)));
    }
    limitsVersion_ = src_.version();
    limitsFor_ = {L, C};
}

double SearchKernel::loadVolume(std::int32_t b) {
    src_.refresh();
    if (volumesVersion_ != src_.version()) {
        const GridCells& s1 = src_.loads();
        volumes_.assign(GridCells::kDataRows + 1, 0.0);
        weights_.assign(GridCells::kDataRows + 1, 0.0);
        for (int r = 1; r <= GridCells::kDataRows; ++r) {
            volumes_[size_t(r)] = tables::loadVolume(s1, r, fs_);
            weights_[size_t(r)] = tables::loadWeight(s1, r, fs_);
        }
        volumesVersion_ = src_.version();
    }
    // Numbers outside the table's data rows count as volume 0.
    return (b >= 1 && b <= GridCells::kDataRows) ? volumes_[size_t(b)] : 0.0;
}

bool SearchKernel::attempt(std::int32_t L, std::int32_t C) {
    ++attempts_;
    setUp(L, C);
    std::int64_t k = 0;
    for (;;) {
        std::int32_t b, c;
        do {
            ++k;
            b = rnd_.draw(L);
        } while (!(k > DrawBudget || !placed_[size_t(b)]));
        do {
            ++k;
            c = rnd_.draw(C);
        } while (!(k > DrawBudget || containers_[c - 1].loadCount != containers_[c - 1].loadLimit));
        if (k > DrawBudget) break;

        // loadVolume must come first: it fills weights_ for the current version, which the next
        // line reads.
        const double v = loadVolume(b);
        const double w = weights_[size_t(b)];
        LoadedContainer& box = containers_[c - 1];
        // A container without a weight limit takes any weight.
        const bool weightFits = box.weightLimit == INFINITY || box.weightLimit >= box.loadedWeight + w;
        if (box.volumeLimit >= box.loadedVolume + v && weightFits) {
            ++box.loadCount;
            box.loadedVolume = v + box.loadedVolume;
            box.loadedWeight = w + box.loadedWeight;
            box.loads[box.loadCount - 1] = PlacedLoad{src_.loads().at(tables::kLoadName, b), v, w};
            placed_[size_t(b)] = 1;
            order_.push_back(b);
        }
    }
    return std::int64_t(order_.size()) == L;
}

#include "tests/support/drawbydraw.h"

#include <chrono>

#include "core/platform/rtlerror.h"
#include "core/tables/tables.h"

SearchKernel::SearchKernel(TableSource& source, const plat::FormatSettings& fs, RandomSource& random)
    : src_(source), fs_(fs), rnd_(random) {}

void SearchKernel::setUp(std::int32_t L, std::int32_t C) {
    src_.refresh();
    order_.clear();
    placed_.assign(size_t(std::max(L, 0)) + 1, 0);
    if (limitsVersion_ == src_.version() && limitsFor_ == std::pair(L, C)) {
        // The container cells are as they were at the last set-up: the same
        // limits again, so only the loads of the last attempt are taken out.
        for (TContainer& k : containers_) {
            for (std::int32_t s = 0; s < k.TotalBlocks; ++s) k.CBlocks[s] = TCBlock{};
            k.TotalVolume = 0;
            k.TotalBlocks = 0;
        }
        return;
    }
    limitsVersion_ = 0;
    containers_.clear();
    containers_.resize(std::max(C, 0));
    const GridCells& s2 = src_.containers();
    for (std::int32_t n = 1; n <= C; ++n) {
        TContainer& k = containers_[n - 1];
        k.MaxVolume = plat::strToFloat(s2.at(tables::kVolumeLimit, n), fs_);
        k.MaxBlocks = plat::strToInt(s2.at(tables::kLoadLimit, n));
        if (k.MaxBlocks < 0) throw plat::RangeError();
        k.CBlocks.resize(std::min(k.MaxBlocks, std::max(L, 0)));
    }
    limitsVersion_ = src_.version();
    limitsFor_ = {L, C};
}

double SearchKernel::blockVolume(std::int32_t b) {
    src_.refresh();
    if (volumesVersion_ != src_.version()) {
        const GridCells& s1 = src_.loads();
        volumes_.assign(GridCells::kDataRows + 1, 0.0);
        for (int r = 1; r <= GridCells::kDataRows; ++r) volumes_[size_t(r)] = tables::blockVolume(s1, r, fs_);
        volumesVersion_ = src_.version();
    }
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
        } while (!(k > DrawBudget || containers_[c - 1].TotalBlocks != containers_[c - 1].MaxBlocks));
        if (k > DrawBudget) break;

        const double v = blockVolume(b);
        TContainer& box = containers_[c - 1];
        if (box.MaxVolume >= box.TotalVolume + v) {
            ++box.TotalBlocks;
            box.TotalVolume = v + box.TotalVolume;
            box.CBlocks[box.TotalBlocks - 1] = TCBlock{src_.loads().at(tables::kBlockName, b), v};
            placed_[size_t(b)] = 1;
            order_.push_back(b);
        }
    }
    return std::int64_t(order_.size()) == L;
}

#include "core/engine/searchsampler.h"

#include <algorithm>
#include <cmath>

#include "core/platform/rtlerror.h"
#include "core/tables/tables.h"

namespace {
// log(1 - i/n) for i in 0..n: the chance of missing, as the geometric draw
// needs it.
void fillLnMiss(std::vector<double>& table, std::int32_t n) {
    table.resize(size_t(n) + 1);
    for (std::int32_t i = 0; i <= n; ++i) table[size_t(i)] = std::log1p(-double(i) / double(n));
}
}  // namespace

SearchSampler::SearchSampler(TableSource& source, const plat::FormatSettings& fs, std::uint64_t seed)
    : src_(source), fs_(fs), rnd_(seed) {}

void SearchSampler::readLimits(std::int32_t L, std::int32_t C) {
    if (limitsVersion_ == src_.version() && limitsC_ == C && limitsL_ == L) return;
    // Read into new arrays: a limit that does not convert leaves the last
    // attempt as it was.
    std::vector<double> maxVolume(static_cast<size_t>(C));
    std::vector<std::int32_t> loadLimits(static_cast<size_t>(C));
    std::vector<double> weightLimits(static_cast<size_t>(C));
    const GridCells& s2 = src_.containers();
    bool weighed = false;
    for (std::int32_t n = 1; n <= C; ++n) {
        maxVolume[size_t(n - 1)] = plat::strToFloat(s2.at(tables::kVolumeLimit, n), fs_);
        loadLimits[size_t(n - 1)] = plat::strToInt(s2.at(tables::kLoadLimit, n));
        if (loadLimits[size_t(n - 1)] < 0) throw plat::RangeError();
        weightLimits[size_t(n - 1)] = tables::containerWeightLimit(s2, n, fs_);
        weighed = weighed || !(weightLimits[size_t(n - 1)] == INFINITY);
    }
    maxVolume_.swap(maxVolume);
    loadLimit_.swap(loadLimits);
    weightLimit_.swap(weightLimits);
    limitsWeighed_ = weighed;
    limitsVersion_ = src_.version();
    limitsL_ = L;
    limitsC_ = C;
}

void SearchSampler::syncLoads() {
    if (loadsVersion_ == src_.version() && loadsL_ == L_) return;
    const GridCells& s1 = src_.loads();
    volume_.assign(size_t(L_) + 1, 0.0);
    weight_.assign(size_t(L_) + 1, 0.0);
    loadsWeighed_ = false;
    for (std::int32_t b = 1; b <= L_; ++b) {
        volume_[size_t(b)] = tables::loadVolume(s1, b, fs_);
        weight_[size_t(b)] = tables::loadWeight(s1, b, fs_);
        loadsWeighed_ = loadsWeighed_ || !(weight_[size_t(b)] == 0);
    }
    byVolume_.resize(size_t(L_));
    for (std::int32_t b = 1; b <= L_; ++b) byVolume_[size_t(b - 1)] = b;
    // Rising volume; a volume that is not a number fits nowhere, so last.
    std::stable_sort(byVolume_.begin(), byVolume_.end(), [this](std::int32_t a, std::int32_t b) {
        const double va = volume_[size_t(a)], vb = volume_[size_t(b)];
        return (!std::isnan(va) && std::isnan(vb)) || va < vb;
    });
    byWeight_ = byVolume_;
    std::stable_sort(byWeight_.begin(), byWeight_.end(), [this](std::int32_t a, std::int32_t b) {
        const double wa = weight_[size_t(a)], wb = weight_[size_t(b)];
        return (!std::isnan(wa) && std::isnan(wb)) || wa < wb;
    });
    if (loadsL_ != L_) fillLnMiss(lnMissLoad_, L_);
    if (loadTables_.empty() || lastTableUsed_)
        loadTables_.push_back(s1);
    else
        loadTables_.back() = s1;
    lastTableUsed_ = false;
    loadsVersion_ = src_.version();
    loadsL_ = L_;
    minPos_ = 0;
    minWeightPos_ = 0;
    weighed_ = loadsWeighed_ && limitsWeighed_;
    fitKnown_ = false;
}

void SearchSampler::setUp(std::int32_t L, std::int32_t C) {
    src_.refresh();
    readLimits(L, C);
    if (C != C_) fillLnMiss(lnMissBox_, C);
    L_ = L;
    C_ = C;
    // Names of the last attempt are no longer needed: keep the current copy.
    if (loadTables_.size() > 1) loadTables_.erase(loadTables_.begin(), loadTables_.end() - 1);
    lastTableUsed_ = false;
    placements_.clear();
    order_.clear();
    syncLoads();

    unplaced_.resize(size_t(L));
    unplacedPos_.resize(size_t(L) + 1);
    for (std::int32_t i = 0; i < L; ++i) {
        unplaced_[size_t(i)] = i + 1;
        unplacedPos_[size_t(i) + 1] = i;
    }
    u_ = L;
    placed_.assign(size_t(L) + 1, 0);

    // Containers with room first; a load limit of 0 means full from the start.
    open_.resize(size_t(C));
    openPos_.resize(size_t(C));
    f_ = 0;
    for (std::int32_t c = 0; c < C; ++c)
        if (loadLimit_[size_t(c)] > 0) open_[size_t(f_++)] = c;
    std::int32_t rest = f_;
    for (std::int32_t c = 0; c < C; ++c)
        if (loadLimit_[size_t(c)] <= 0) open_[size_t(rest++)] = c;
    for (std::int32_t i = 0; i < C; ++i) openPos_[size_t(open_[size_t(i)])] = i;
    totalVolume_.assign(size_t(C), 0.0);
    totalWeight_.assign(size_t(C), 0.0);
    loadCount_.assign(size_t(C), 0);
    weighed_ = loadsWeighed_ && limitsWeighed_;

    minPos_ = 0;
    minWeightPos_ = 0;
    witness_ = -1;
    fitKnown_ = false;
}

// The draws up to and including the first hit, each draw hitting with
// chance hits/of, charged to k; false when the budget runs out before the
// hit. pick is then uniform in 0..hits-1.
bool SearchSampler::charge(std::int32_t hits, std::int32_t of, const std::vector<double>& lnMiss,
                           std::int64_t& k, std::int32_t& pick) {
    if (std::int64_t(hits) * 4 >= of) {
        // Few misses to expect: draw them one by one. The hits are the first
        // `hits` positions of a permutation, so this is the literal draw.
        for (;;) {
            if (++k > DrawBudget) return false;
            const std::uint32_t r = rnd_.below(std::uint32_t(of));
            if (r < std::uint32_t(hits)) {
                pick = std::int32_t(r);
                return true;
            }
        }
    }
    // Misses before the hit: geometric, by inversion.
    const double misses = std::floor(std::log(rnd_.unitOpenClosed()) / lnMiss[size_t(hits)]);
    if (!(misses < double(DrawBudget - k))) {
        k = DrawBudget + 1;
        return false;
    }
    k += std::int64_t(misses) + 1;
    pick = std::int32_t(rnd_.below(std::uint32_t(hits)));
    return true;
}

// The program's fit test, "limit not less than total plus volume", and the
// same of the weight where weight can decide.
bool SearchSampler::fits(std::int32_t b, std::int32_t c) const {
    return maxVolume_[size_t(c)] >= totalVolume_[size_t(c)] + volume_[size_t(b)] &&
           (!weighed_ || weightLimit_[size_t(c)] == INFINITY ||
            weightLimit_[size_t(c)] >= totalWeight_[size_t(c)] + weight_[size_t(b)]);
}

// Whether the smallest unplaced load fits some container with room. When it
// does not, no unplaced load fits anywhere, now or later in the attempt.
bool SearchSampler::somethingFits() {
    if (weighed_) return somethingFitsByWeight();
    while (minPos_ < L_ && placed_[size_t(byVolume_[size_t(minPos_)])]) ++minPos_;
    if (minPos_ == L_) return false;
    const double v = volume_[size_t(byVolume_[size_t(minPos_)])];
    const auto fits = [&](std::int32_t c) { return maxVolume_[size_t(c)] >= totalVolume_[size_t(c)] + v; };
    if (witness_ >= 0 && openPos_[size_t(witness_)] < f_ && fits(witness_)) return fitKnown_ = true;
    for (std::int32_t i = 0; i < f_; ++i) {
        if (fits(open_[size_t(i)])) {
            witness_ = open_[size_t(i)];
            return fitKnown_ = true;
        }
    }
    return false;
}

// The same with weights, where the smallest load may be too heavy while a
// larger, lighter one still fits: no when the smallest fits nowhere by volume
// or the lightest nowhere by weight, yes at the first pair that fits, looking
// at the smallest loads first. Past a few dozen loads it answers yes without
// proof: the attempt then goes on drawing, which only costs draws, since
// ending early is merely a shortcut to an outcome already fixed.
bool SearchSampler::somethingFitsByWeight() {
    while (minPos_ < L_ && placed_[size_t(byVolume_[size_t(minPos_)])]) ++minPos_;
    while (minWeightPos_ < L_ && placed_[size_t(byWeight_[size_t(minWeightPos_)])]) ++minWeightPos_;
    if (minPos_ == L_) return false;
    const double v = volume_[size_t(byVolume_[size_t(minPos_)])];
    const double w = weight_[size_t(byWeight_[size_t(minWeightPos_)])];
    bool volumeRoom = false, weightRoom = false;
    for (std::int32_t i = 0; i < f_ && !(volumeRoom && weightRoom); ++i) {
        const std::int32_t c = open_[size_t(i)];
        volumeRoom = volumeRoom || maxVolume_[size_t(c)] >= totalVolume_[size_t(c)] + v;
        weightRoom = weightRoom || weightLimit_[size_t(c)] == INFINITY ||
                     weightLimit_[size_t(c)] >= totalWeight_[size_t(c)] + w;
    }
    if (!volumeRoom || !weightRoom) return false;
    constexpr std::int32_t kLooked = 32;
    std::int32_t looked = 0;
    for (std::int32_t p = minPos_; p < L_; ++p) {
        const std::int32_t b = byVolume_[size_t(p)];
        if (placed_[size_t(b)]) continue;
        if (++looked > kLooked) return fitKnown_ = true;
        for (std::int32_t i = 0; i < f_; ++i)
            if (fits(b, open_[size_t(i)])) return fitKnown_ = true;
    }
    return false;
}

void SearchSampler::place(std::int32_t b, std::int32_t c) {
    const double v = volume_[size_t(b)], w = weight_[size_t(b)];
    ++loadCount_[size_t(c)];
    totalVolume_[size_t(c)] = v + totalVolume_[size_t(c)];
    totalWeight_[size_t(c)] = w + totalWeight_[size_t(c)];
    lastTableUsed_ = true;
    placements_.push_back({c, std::uint32_t(loadTables_.size() - 1), v, w});
    order_.push_back(b);
    placed_[size_t(b)] = 1;

    const auto remove = [](std::vector<std::int32_t>& list, std::vector<std::int32_t>& pos, std::int32_t& n,
                           std::int32_t item) {
        const std::int32_t at = pos[size_t(item)], last = list[size_t(n - 1)];
        list[size_t(at)] = last;
        pos[size_t(last)] = at;
        list[size_t(n - 1)] = item;
        pos[size_t(item)] = n - 1;
        --n;
    };
    remove(unplaced_, unplacedPos_, u_, b);
    if (loadCount_[size_t(c)] == loadLimit_[size_t(c)]) remove(open_, openPos_, f_, c);
    fitKnown_ = false;
}

bool SearchSampler::attempt(std::int32_t L, std::int32_t C) {
    ++attempts_;
    setUp(L, C);
    std::int64_t k = 0;
    for (;;) {
        // The outcome is fixed: all placed, no room left, or nothing fits.
        if (u_ == 0 || f_ == 0) break;
        if (!fitKnown_ && !somethingFits()) break;

        std::int32_t i, j;
        if (!charge(u_, L_, lnMissLoad_, k, i)) break;
        const std::int32_t b = unplaced_[size_t(i)];
        if (!charge(f_, C_, lnMissBox_, k, j)) break;
        const std::int32_t c = open_[size_t(j)];

        src_.refresh();
        syncLoads();
        if (fits(b, c)) place(b, c);
    }
    return complete();
}

QVector<LoadedContainer> SearchSampler::containers() const {
    QVector<LoadedContainer> out(C_);
    for (std::int32_t c = 0; c < C_; ++c) {
        LoadedContainer& box = out[c];
        box.volumeLimit = maxVolume_[size_t(c)];
        box.loadLimit = loadLimit_[size_t(c)];
        box.weightLimit = weightLimit_[size_t(c)];
        box.loads.resize(std::min(box.loadLimit, L_));
    }
    for (size_t i = 0; i < placements_.size(); ++i) {
        const Placement& p = placements_[i];
        LoadedContainer& box = out[p.container];
        box.loads[box.loadCount] =
            PlacedLoad{loadTables_[p.table].at(tables::kLoadName, order_[i]), p.volume, p.weight};
        ++box.loadCount;
        box.loadedVolume = p.volume + box.loadedVolume;
        box.loadedWeight = p.weight + box.loadedWeight;
    }
    return out;
}

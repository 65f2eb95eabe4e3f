#include "core/engine/exactbounds.h"

#include <algorithm>
#include <cmath>
#include <numeric>

#include "core/engine/binbounds.h"

namespace {

// The count-and-volume bound. Each container c must take at least
// r_c = n - (the other containers' tightened limits) loads. For a threshold t
// among the volumes, let B be the loads of t or more and A the others. A
// container taking j loads of B and at least r_c loads in all holds at least
// the j smallest of B plus the max(0, r_c - j) smallest of A; the largest j
// for which that stays within its widened limit is how many loads of B it
// can take. If those numbers add up to fewer than |B|, no assignment exists;
// if even its fewest loads do not fit, neither.
bool countAndVolumeProof(const std::vector<double>& ascending, const ExactLimits& limits,
                         const std::vector<double>& widened) {
    const std::int64_t n = std::int64_t(ascending.size());
    const size_t m = widened.size();
    std::vector<long double> prefix(size_t(n) + 1, 0);
    for (std::int64_t i = 0; i < n; ++i) prefix[size_t(i) + 1] = prefix[size_t(i)] + ascending[size_t(i)];
    const std::int64_t capacity =
        std::accumulate(limits.tightLimit.begin(), limits.tightLimit.end(), std::int64_t(0));
    std::vector<std::int64_t> least(m, 0);
    for (size_t c = 0; c < m; ++c)
        least[c] = std::max<std::int64_t>(0, n - (capacity - limits.tightLimit[c]));

    // Thresholds from the largest volume down: s is the first load of B.
    // Any set of thresholds gives a sound proof; with many distinct volumes
    // the largest ones (where the proofs lie: loads too large to pair) are
    // all tried, the rest at spaced ranks, so large tables stay at about a
    // millisecond.
    constexpr std::int64_t kAllLargest = 64, kSpaced = 64;
    const std::int64_t stride = std::max<std::int64_t>(1, n / kSpaced);
    std::int64_t tried = 0;
    for (std::int64_t s = n - 1; s >= 0; --s) {
        if (s > 0 && ascending[size_t(s - 1)] == ascending[size_t(s)]) continue;
        if (++tried > kAllLargest && s % stride != 0 && s != 0) continue;
        const std::int64_t inB = n - s;
        std::int64_t takes = 0;
        for (size_t c = 0; c < m && takes < inB; ++c) {
            const std::int64_t tight = limits.tightLimit[c];
            if (tight == 0) continue;
            const std::int64_t r = least[c];
            const long double w = widened[c];
            const std::int64_t lo = std::max<std::int64_t>(0, r - s);
            const std::int64_t hi = std::min(tight, inB);
            // The least volume with j loads of B; increasing in j, as each
            // load of B added is at least each load of A it replaces.
            auto fewest = [&](std::int64_t j) {
                const std::int64_t fromA = std::max<std::int64_t>(0, r - j);
                return prefix[size_t(s + j)] - prefix[size_t(s)] + prefix[size_t(fromA)];
            };
            if (lo > hi) {
                takes += hi;  // cannot happen with r <= tight; stay on the safe side
                continue;
            }
            if (fewest(lo) > w) return true;
            std::int64_t a = lo, b = hi;  // fewest(a) <= w
            while (a < b) {
                const std::int64_t mid = (a + b + 1) / 2;
                if (fewest(mid) <= w)
                    a = mid;
                else
                    b = mid - 1;
            }
            takes += a;
        }
        if (takes < inB) return true;
    }
    return false;
}

}  // namespace

ExactLimits exactLimits(const std::vector<double>& volumes, const std::vector<ExactContainer>& containers,
                        const SubsetSums* sums) {
    return exactLimits(volumes, Weights{}, containers, sums);
}

ExactLimits exactLimits(const std::vector<double>& volumes, const Weights& weights,
                        const std::vector<ExactContainer>& containers, const SubsetSums* sums) {
    ExactLimits p;
    const std::int32_t n = std::int32_t(volumes.size());
    long double absSum = 0;
    for (double v : volumes) {
        absSum += std::fabs(v);
        if (v < 0) p.negative = true;
    }
    std::vector<double> ascending(volumes);
    std::sort(ascending.begin(), ascending.end());
    std::vector<long double> prefix(size_t(n) + 1, 0);
    for (std::int32_t i = 0; i < n; ++i) prefix[size_t(i) + 1] = prefix[size_t(i)] + ascending[size_t(i)];
    for (const ExactContainer& c : containers) {
        const double w =
            c.volumeLimit + kRelativeWidening * std::fabs(c.volumeLimit) + kSumWidening * double(absSum);
        p.widened.push_back(w);
        const std::int32_t lim = std::max<std::int32_t>(0, c.loadLimit);
        p.limit.push_back(lim);
        // No container holds more loads than its smallest loads that fit: any k
        // loads sum to at least the k smallest. The prefix sums are convex in k,
        // so once they rise above the limit on a non-negative load they stay there.
        const std::int32_t top = std::min(lim, n);
        std::int32_t k = 0;
        if (!p.negative) {
            // Non-negative volumes: the prefix sums only grow.
            k = std::int32_t(
                std::upper_bound(prefix.begin() + 1, prefix.begin() + top + 1, static_cast<long double>(w)) -
                (prefix.begin() + 1));
        } else {
            for (std::int32_t i = 0; i < top; ++i) {
                if (prefix[size_t(i) + 1] <= w)
                    k = i + 1;
                else if (ascending[size_t(i)] >= 0)
                    break;
            }
        }
        p.tightLimit.push_back(k);
    }
    if (!weights.empty()) {
        // The same of the weights, which are never negative: no container
        // holds more loads than its lightest loads that fit its weight limit.
        p.weights = weights;
        p.volumeTightLimit = p.tightLimit;
        long double weightSum = 0;
        for (double w : weights) weightSum += w;
        std::vector<double> lightest(weights);
        std::sort(lightest.begin(), lightest.end());
        std::vector<long double> lighter(size_t(n) + 1, 0);
        for (std::int32_t i = 0; i < n; ++i)
            lighter[size_t(i) + 1] = lighter[size_t(i)] + lightest[size_t(i)];
        for (size_t c = 0; c < containers.size(); ++c) {
            const double limit = containers[c].weightLimit;
            const double w = limit == INFINITY ? INFINITY
                                               : limit + kRelativeWidening * std::fabs(limit) +
                                                     kSumWidening * double(weightSum);
            p.widenedWeight.push_back(w);
            const std::int32_t top = std::min(p.tightLimit[c], n);
            const auto k = std::int32_t(std::upper_bound(lighter.begin() + 1, lighter.begin() + top + 1,
                                                         static_cast<long double>(w)) -
                                        (lighter.begin() + 1));
            p.tightLimit[c] = k;
        }
    }
    std::optional<SubsetSums> own;
    if (!sums && !p.negative) {
        std::vector<double> volumeLimits;
        for (const ExactContainer& c : containers) volumeLimits.push_back(c.volumeLimit);
        own.emplace(volumes, volumeLimits, p.tightLimit);
        sums = &*own;
    }
    p.held = p.widened;
    for (size_t c = 0; c < containers.size(); ++c) {
        const double limit = containers[c].volumeLimit;
        const double most = sums && !p.negative ? sums->room(limit, p.tightLimit[c]) : limit;
        p.reached.push_back(most);
        if (most < limit) {
            const double w = most + kRelativeWidening * std::fabs(most) + kSumWidening * double(absSum);
            p.held[c] = std::min(p.held[c], w);
        }
    }
    return p;
}

std::optional<ExactReason> exactBoundsProof(const std::vector<double>& volumes,
                                            const std::vector<ExactContainer>& containers,
                                            const ExactLimits& p) {
    ExactReason r;
    const size_t m = containers.size();
    // Containers that can take a load by volume and count (weight aside: a
    // load too heavy for all of them is named as such below).
    const std::vector<std::int32_t>& takes = p.weighed() ? p.volumeTightLimit : p.tightLimit;
    if (!p.negative) {
        // The largest widened limit of a container that can take a load.
        double room = -INFINITY;
        for (size_t c = 0; c < m; ++c)
            if (takes[c] > 0) room = std::max(room, p.widened[c]);
        for (size_t i = 0; i < volumes.size(); ++i)
            if (!(volumes[i] <= room)) {
                r.kind = ExactReasonKind::LoadTooLarge;
                r.load = std::int32_t(i);
                r.volume = volumes[i];
                return r;
            }
    }
    if (p.weighed()) {
        double heaviest = -INFINITY;  // the largest widened weight limit of a container that can take a load
        for (size_t c = 0; c < m; ++c)
            if (takes[c] > 0) heaviest = std::max(heaviest, p.widenedWeight[c]);
        for (size_t i = 0; i < volumes.size(); ++i)
            if (!(p.weights[i] <= heaviest)) {
                r.kind = ExactReasonKind::LoadTooHeavy;
                r.load = std::int32_t(i);
                r.weight = p.weights[i];
                return r;
            }
        // Each load fits some container by volume and some by weight; but
        // perhaps no one container by both.
        for (size_t i = 0; i < volumes.size(); ++i) {
            bool somewhere = false;
            for (size_t c = 0; c < m && !somewhere; ++c)
                somewhere = p.mayTake(std::int32_t(c), std::int32_t(i), volumes[i]);
            if (!somewhere) {
                r.kind = ExactReasonKind::NoAssignment;
                r.weighed = true;
                return r;
            }
        }
    }
    const std::int64_t capacity = std::accumulate(p.tightLimit.begin(), p.tightLimit.end(), std::int64_t(0));
    const std::int64_t n = std::int64_t(volumes.size());
    if (capacity < n) {
        r.kind = ExactReasonKind::TooManyLoads;
        r.loads = n;
        r.capacity = capacity;
        r.weighed = p.weighed() && std::accumulate(p.volumeTightLimit.begin(), p.volumeTightLimit.end(),
                                                   std::int64_t(0)) >= n;
        return r;
    }
    long double total = 0;
    double shownTotal = 0;
    for (double v : volumes) {
        total += v;
        shownTotal += v;
    }
    // Containers that take no load hold volume 0, so only the positive limits
    // of those that can take one count.
    long double room = 0;
    double shownRoom = 0;
    for (size_t c = 0; c < m; ++c) {
        if (p.tightLimit[c] == 0 || p.widened[c] <= 0) continue;
        room += p.widened[c];
        shownRoom += containers[c].volumeLimit;
    }
    if (total > room) {
        r.kind = ExactReasonKind::TooMuchVolume;
        r.volume = shownTotal;
        r.limit = shownRoom;
        return r;
    }
    // The same with the sums the loads reach: exact sums of exact volumes
    // (SubsetSums), so compared without widening.
    long double reached = 0;
    double shownReached = 0;
    bool reduced = false;
    for (size_t c = 0; c < m && !p.negative; ++c) {
        if (p.tightLimit[c] == 0 || p.widened[c] <= 0) continue;
        const double most = std::max(0.0, p.reached[c]);
        reduced = reduced || most < containers[c].volumeLimit;
        reached += most;
        shownReached += most;
    }
    if (reduced && total > reached) {
        r.kind = ExactReasonKind::TooLittleRoom;
        r.volume = shownTotal;
        r.limit = shownReached;
        return r;
    }
    if (p.weighed()) {
        // Containers without a weight limit carry any weight.
        long double weight = 0, weightRoom = 0;
        double shownWeight = 0, shownWeightRoom = 0;
        for (double w : p.weights) {
            weight += w;
            shownWeight += w;
        }
        for (size_t c = 0; c < m; ++c) {
            if (p.tightLimit[c] == 0) continue;
            weightRoom += p.widenedWeight[c];
            shownWeightRoom += containers[c].weightLimit;
        }
        if (weight > weightRoom) {
            r.kind = ExactReasonKind::TooMuchWeight;
            r.weight = shownWeight;
            r.limit = shownWeightRoom;
            return r;
        }
    }
    if (!p.negative) {
        std::vector<double> ascending(volumes);
        std::sort(ascending.begin(), ascending.end());
        if (countAndVolumeProof(ascending, p, p.held)) {
            r.kind = ExactReasonKind::NoAssignment;
            r.weighed = p.weighed();
            return r;
        }
    }
    if (p.weighed()) {
        std::vector<double> ascending(p.weights);
        std::sort(ascending.begin(), ascending.end());
        if (countAndVolumeProof(ascending, p, p.widenedWeight)) {
            r.kind = ExactReasonKind::NoAssignment;
            r.weighed = true;
            return r;
        }
    }
    return std::nullopt;
}

std::optional<ExactReason> exactBoundsProof(const std::vector<double>& volumes,
                                            const std::vector<ExactContainer>& containers) {
    return exactBoundsProof(volumes, containers, exactLimits(volumes, containers));
}

std::optional<ExactReason> exactBoundsProof(const std::vector<double>& volumes, const Weights& weights,
                                            const std::vector<ExactContainer>& containers) {
    return exactBoundsProof(volumes, containers, exactLimits(volumes, weights, containers));
}

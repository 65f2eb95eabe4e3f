#include "core/engine/binbounds.h"

#include <algorithm>
#include <bit>
#include <cmath>
#include <numeric>

namespace {

// Beyond these the tabulation is skipped (the bounds stay sound without it):
// word operations, about 10-20 ms, and words held, 16 MB.
constexpr std::int64_t kWordSteps = 40'000'000;
constexpr std::int64_t kWordsHeld = 2'000'000;

// dst |= src << shift, over dst's words (sums past the end are dropped).
void shiftOr(std::vector<std::uint64_t>& dst, const std::vector<std::uint64_t>& src, std::int64_t shift) {
    const std::int64_t words = std::int64_t(dst.size());
    const std::int64_t whole = shift / 64;
    const int part = int(shift % 64);
    // From the top down, so that dst may be src.
    for (std::int64_t i = words - 1; i >= whole; --i) {
        std::uint64_t v = src[size_t(i - whole)] << part;
        if (part != 0 && i - whole - 1 >= 0) v |= src[size_t(i - whole - 1)] >> (64 - part);
        dst[size_t(i)] |= v;
    }
}

// The highest set bit at or below `at`, or -1.
std::int64_t highestAtOrBelow(const std::vector<std::uint64_t>& row, std::int64_t at) {
    for (std::int64_t w = at / 64; w >= 0; --w) {
        std::uint64_t bits = row[size_t(w)];
        if (w == at / 64) {
            const int keep = int(at % 64) + 1;
            if (keep < 64) bits &= (std::uint64_t(1) << keep) - 1;
        }
        if (bits != 0) return w * 64 + 63 - std::countl_zero(bits);
    }
    return -1;
}

}  // namespace

SubsetSums::SubsetSums(const std::vector<double>& volumes, const std::vector<double>& volumeLimits,
                       const std::vector<std::int32_t>& loadLimits) {
    const std::int64_t n = std::int64_t(volumes.size());
    if (n == 0 || volumeLimits.empty()) return;
    // The common power of two: every volume is a whole multiple of 2^low.
    int low = INT32_MAX;
    for (double v : volumes) {
        if (!std::isfinite(v) || v < 0) return;
        if (v == 0) continue;
        int exponent = 0;
        const double mantissa = std::frexp(v, &exponent);  // v = mantissa * 2^exponent
        const auto whole = std::uint64_t(std::ldexp(mantissa, 53));
        low = std::min(low, exponent - 53 + std::countr_zero(whole));
    }
    if (low == INT32_MAX) return;  // every volume 0
    // In units of 2^low the volumes are whole numbers; their sum must stay
    // below 2^53 for every partial sum to be exact, and then the common
    // divisor makes the unit as large as it goes.
    std::vector<std::uint64_t> whole;
    std::uint64_t sum = 0, divisor = 0;
    for (double v : volumes) {
        const double w = std::ldexp(v, -low);
        if (!(w < 9007199254740992.0)) return;
        whole.push_back(std::uint64_t(w));
        sum += whole.back();
        if (sum >= (std::uint64_t(1) << 53)) return;
        divisor = std::gcd(divisor, whole.back());
    }
    unit_ = std::ldexp(double(divisor), low);
    for (std::uint64_t& w : whole) w /= divisor;
    const std::int64_t total = std::int64_t(sum / divisor);

    double largestLimit = -INFINITY;
    for (double l : volumeLimits) largestLimit = std::max(largestLimit, l);
    if (!std::isfinite(largestLimit) || largestLimit < 0) return;
    // A quotient rounded up gives a weaker room, never a wrong one.
    const double quotient = std::floor(largestLimit / unit_);
    top_ = quotient >= double(total) ? total : std::int64_t(quotient);
    const std::int64_t words = top_ / 64 + 1;
    if (n * words > kWordSteps || words > kWordsHeld) return;

    // Rows by number of loads where a load limit below the number of loads
    // asks for them and the budget allows, then one for any number.
    std::int32_t counted = 0;
    for (std::int32_t l : loadLimits)
        if (l < n) counted = std::max(counted, l);
    if (std::int64_t(counted + 2) * n * words > kWordSteps || std::int64_t(counted + 2) * words > kWordsHeld)
        counted = 0;
    counted_ = counted;
    // Row j: the sums of at most j loads (the last row: of any number).
    reach_.assign(size_t(counted_) + 2, std::vector<std::uint64_t>(size_t(words), 0));
    for (auto& row : reach_) row[0] = 1;  // the empty set
    std::vector<std::uint64_t>& any = reach_.back();
    for (std::uint64_t a : whole) {
        if (std::int64_t(a) > top_) continue;
        for (std::int32_t j = counted_; j >= 1; --j)
            shiftOr(reach_[size_t(j)], reach_[size_t(j - 1)], std::int64_t(a));
        shiftOr(any, any, std::int64_t(a));
    }
    exact_ = true;
}

double SubsetSums::room(double volumeLimit, std::int32_t loadLimit) const {
    if (!exact_ || !(volumeLimit >= 0)) return volumeLimit;
    const double quotient = std::floor(volumeLimit / unit_);
    const std::int64_t cap = quotient >= double(top_) ? top_ : std::int64_t(quotient);
    const std::vector<std::uint64_t>& row =
        loadLimit >= 0 && loadLimit <= counted_ ? reach_[size_t(loadLimit)] : reach_.back();
    const std::int64_t best = highestAtOrBelow(row, cap);
    if (best < 0) return volumeLimit;
    // Exact: best * unit is a sum of volumes, below 2^53 units.
    return std::min(volumeLimit, double(best) * unit_);
}

std::int32_t martelloTothBound(const std::vector<double>& ascending, double capacity,
                               std::int32_t loadLimit) {
    const std::int64_t n = std::int64_t(ascending.size());
    if (n == 0 || !(capacity > 0) || !std::isfinite(capacity) || loadLimit < 1) return 0;
    if (ascending.front() < 0) return 0;
    std::vector<long double> prefix(size_t(n) + 1, 0);
    for (std::int64_t i = 0; i < n; ++i) prefix[size_t(i) + 1] = prefix[size_t(i)] + ascending[size_t(i)];
    const long double c = capacity;
    const double half = capacity / 2;  // exact
    // Loads above half the capacity: [i2, n). No two share a container.
    const std::int64_t i2 = std::upper_bound(ascending.begin(), ascending.end(), half) - ascending.begin();
    // Where a sum is in doubt, the load counts as sharing more (J2 rather than
    // J1); that only lowers the bound.
    const long double edge = c + c * 1e-15L;
    std::int64_t best = 0;
    for (std::int64_t i3 = 0; i3 <= i2; ++i3) {
        if (i3 > 0 && i3 < i2 && ascending[size_t(i3 - 1)] == ascending[size_t(i3)]) continue;
        // K: the smallest load of J3 (0 when J3 is empty or K is 0).
        const long double k = i3 < i2 ? static_cast<long double>(ascending[size_t(i3)]) : 0.0L;
        // J1: loads that no load of K or more can join: [i1, n).
        const std::int64_t i1 =
            std::partition_point(ascending.begin() + i2, ascending.end(),
                                 [&](double v) { return !(static_cast<long double>(v) + k > edge); }) -
            ascending.begin();
        const std::int64_t j1 = n - i1, j2 = i1 - i2, j3 = i2 - i3;
        const long double free = j2 * c - (prefix[size_t(i1)] - prefix[size_t(i2)]);
        const long double need = prefix[size_t(i2)] - prefix[size_t(i3)] - free;
        std::int64_t extra = 0;
        if (need > 0) extra = std::int64_t(std::ceil(double(need / c) - 1e-9));
        const std::int64_t slots = j3 - j2 * (std::int64_t(loadLimit) - 1);
        if (slots > 0) extra = std::max(extra, (slots + loadLimit - 1) / loadLimit);
        best = std::max(best, j1 + j2 + std::max<std::int64_t>(0, extra));
        if (i3 == i2) break;
    }
    return std::int32_t(std::min<std::int64_t>(best, INT32_MAX));
}

std::int32_t layeredCountBound(const std::vector<double>& ascending, const std::vector<double>& capacities,
                               const std::vector<std::int32_t>& loadLimits) {
    const std::int64_t n = std::int64_t(ascending.size());
    const std::int64_t m = std::int64_t(capacities.size());
    if (n == 0) return 0;
    if (ascending.front() < 0 || loadLimits.size() != capacities.size()) return 0;
    std::vector<long double> smallest(size_t(n) + 1, 0);  // smallest[j]: the j smallest together
    for (std::int64_t i = 0; i < n; ++i) smallest[size_t(i) + 1] = smallest[size_t(i)] + ascending[size_t(i)];
    // The containers by volume limit, largest first.
    std::vector<std::int64_t> order(static_cast<size_t>(m));
    for (std::int64_t c = 0; c < m; ++c) order[size_t(c)] = c;
    std::sort(order.begin(), order.end(),
              [&](std::int64_t a, std::int64_t b) { return capacities[size_t(a)] > capacities[size_t(b)]; });
    // Y_k for k = 1, 2, ... while some container takes k loads.
    std::vector<std::int64_t> layers;
    for (std::int64_t k = 1; k <= n; ++k) {
        std::int64_t y = 0;
        long double held = 0;
        for (std::int64_t c : order) {
            if (loadLimits[size_t(c)] < k || !(capacities[size_t(c)] >= 0)) continue;
            if ((y + 1) * k > n) break;
            held += capacities[size_t(c)];
            // A hair of room for the rounding of these sums: that only
            // lowers the bound.
            if (smallest[size_t((y + 1) * k)] > held * (1 + 1e-12L)) break;
            ++y;
        }
        if (y == 0) break;  // then no container takes more loads either
        layers.push_back(y);
    }
    std::int64_t total = 0;
    for (std::int64_t y : layers) total += y;
    if (total < n) return std::int32_t(std::min<std::int64_t>(m + 1, INT32_MAX));
    // The smallest t whose layers reach n (total >= n at t = n).
    std::int64_t lo = 1, hi = n;
    while (lo < hi) {
        const std::int64_t t = lo + (hi - lo) / 2;
        std::int64_t reach = 0;
        for (std::int64_t y : layers) reach += std::min(t, y);
        if (reach >= n)
            hi = t;
        else
            lo = t + 1;
    }
    return std::int32_t(std::min<std::int64_t>(lo, INT32_MAX));
}

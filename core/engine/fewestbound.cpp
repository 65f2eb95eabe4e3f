#include "core/engine/fewestbound.h"

#include <algorithm>
#include <cmath>
#include <numeric>

#include "core/tables/fillbar.h"

namespace {

// The joint bound's table has (containers chosen) x (loads they can take)
// cells per container; beyond this many steps it covers fewer counts.
constexpr std::int64_t kJointSteps = 30'000'000;

// The smallest t with the t largest values adding up to `need`; values.size()
// + 1 when even all of them do not.
template <class T, class S>
std::int32_t fewestToReach(std::vector<T> values, S need) {
    std::sort(values.begin(), values.end(), std::greater<T>());
    S sum = 0;
    for (size_t i = 0; i < values.size(); ++i) {
        if (sum >= need) return std::int32_t(i);
        sum += values[i];
    }
    return sum >= need ? std::int32_t(values.size()) : std::int32_t(values.size()) + 1;
}

}  // namespace

namespace {

std::vector<double> volumeLimitsOf(const std::vector<ExactContainer>& containers) {
    std::vector<double> limits;
    for (const ExactContainer& c : containers) limits.push_back(c.volumeLimit);
    return limits;
}

std::vector<std::int32_t> loadLimitsOf(const std::vector<ExactContainer>& containers) {
    std::vector<std::int32_t> limits;
    for (const ExactContainer& c : containers) limits.push_back(std::max<std::int32_t>(0, c.loadLimit));
    return limits;
}

}  // namespace

FewestUsable::FewestUsable(const std::vector<double>& volumes, const std::vector<ExactContainer>& containers)
    : FewestUsable(volumes, Weights{}, containers) {}

FewestUsable::FewestUsable(const std::vector<double>& volumes, const Weights& weights,
                           const std::vector<ExactContainer>& containers)
    : sums(volumes, volumeLimitsOf(containers), loadLimitsOf(containers)),
      limits(exactLimits(volumes, weightsThatMatter(weights, containers), containers, &sums)) {
    for (size_t c = 0; c < containers.size(); ++c)
        if (limits.tightLimit[c] > 0) index.push_back(std::int32_t(c));
    for (double v : volumes) {
        total += v;
        largest = std::max(largest, v);
    }
    std::vector<double> descending(volumes);
    std::sort(descending.begin(), descending.end(), std::greater<double>());
    std::vector<long double> prefix(descending.size() + 1, 0);
    for (size_t i = 0; i < descending.size(); ++i) prefix[i + 1] = prefix[i] + descending[i];
    room = limits.held;
    if (!limits.negative)
        for (size_t c = 0; c < containers.size(); ++c) {
            // A hair above the exact sum, which the program's rounded
            // sums may pass.
            const long double most = prefix[size_t(limits.tightLimit[c])] * (1 + 1e-9L);
            if (most < room[c]) room[c] = double(most);
        }
    if (limits.weighed()) {
        std::vector<double> heaviest(limits.weights);
        std::sort(heaviest.begin(), heaviest.end(), std::greater<double>());
        std::vector<long double> heavier(heaviest.size() + 1, 0);
        for (size_t i = 0; i < heaviest.size(); ++i) heavier[i + 1] = heavier[i] + heaviest[i];
        totalWeight = heavier.back();
        roomWeight = limits.widenedWeight;
        for (size_t c = 0; c < containers.size(); ++c) {
            const long double most = heavier[size_t(limits.tightLimit[c])] * (1 + 1e-9L);
            if (most < roomWeight[c]) roomWeight[c] = double(most);
        }
    }
}

namespace {

// No t containers take both the loads' volume and their number: the largest
// room (see FewestUsable) over sets of t containers whose tightened load limits
// add up to every load stays below the total. Returns the first t (from
// `from`) for which some set does, or the last count covered plus one.
std::int32_t jointBound(const FewestUsable& u, std::int32_t n, std::int32_t from) {
    const std::int64_t k = std::int64_t(u.index.size());
    if (k == 0) return from;
    const std::int64_t counts = std::int64_t(n) + 1;
    const std::int64_t most = std::min<std::int64_t>(k, kJointSteps / (k * counts));
    if (most < from) return from;
    constexpr double kNone = -INFINITY;
    // best[c * counts + s]: the largest room of c containers taking s
    // loads (capped at n).
    std::vector<double> best(size_t((most + 1) * counts), kNone);
    best[0] = 0;
    for (std::int32_t c : u.index) {
        const std::int64_t take = std::min<std::int64_t>(u.limits.tightLimit[size_t(c)], n);
        const double w = u.room[size_t(c)];
        for (std::int64_t chosen = most - 1; chosen >= 0; --chosen)
            for (std::int64_t s = n; s >= 0; --s) {
                const double here = best[size_t(chosen * counts + s)];
                if (here == kNone) continue;
                double& next = best[size_t((chosen + 1) * counts + std::min<std::int64_t>(n, s + take))];
                next = std::max(next, here + w);
            }
    }
    for (std::int64_t t = from; t <= most; ++t)
        if (static_cast<long double>(best[size_t(t * counts + n)]) >= u.total) return std::int32_t(t);
    return std::int32_t(most) + 1;
}

}  // namespace

std::int32_t fewestLowerBound(const std::vector<double>& volumes,
                              const std::vector<ExactContainer>& containers, const FewestUsable& u) {
    const std::int32_t n = std::int32_t(volumes.size());
    const std::int32_t m = std::int32_t(containers.size());
    if (n == 0) return 0;
    if (exactBoundsProof(volumes, containers, u.limits)) return m + 1;
    const std::int32_t k = std::int32_t(u.index.size());

    std::vector<std::int64_t> tight;
    for (std::int32_t c : u.index) tight.push_back(u.limits.tightLimit[size_t(c)]);
    std::int32_t bound = fewestToReach(tight, std::int64_t(n));
    if (u.limits.negative) return std::max(bound, 1);  // volume proves nothing where loads may cancel out

    std::vector<long double> room;
    for (std::int32_t c : u.index) room.push_back(std::max(0.0, u.room[size_t(c)]));
    bound = std::max(bound, fewestToReach(room, u.total));
    if (u.limits.weighed()) {
        std::vector<long double> roomWeight;
        for (std::int32_t c : u.index) roomWeight.push_back(u.roomWeight[size_t(c)]);
        bound = std::max(bound, fewestToReach(roomWeight, u.totalWeight));
    }

    std::vector<double> ascending(volumes);
    std::sort(ascending.begin(), ascending.end());

    // L2 of Martello and Toth over a fleet of containers each as large as
    // the largest, by what it holds and by the loads it takes: a relaxation
    // of any fleet, exact for a fleet of one kind.
    {
        double capacity = 0;
        std::int32_t most = 0;
        for (std::int32_t c : u.index) {
            capacity = std::max(capacity, u.room[size_t(c)]);
            most = std::max(most, u.limits.tightLimit[size_t(c)]);
        }
        bound = std::max(bound, martelloTothBound(ascending, capacity, most));
    }

    // How many loads the containers take together, layer by layer: the
    // loads of each layer must be small enough to share (binbounds.h).
    {
        std::vector<double> capacities;
        std::vector<std::int32_t> takes;
        for (std::int32_t c : u.index) {
            capacities.push_back(std::max(0.0, u.room[size_t(c)]));
            takes.push_back(u.limits.tightLimit[size_t(c)]);
        }
        const std::int32_t layered = layeredCountBound(ascending, capacities, takes);
        if (layered > k) return m + 1;
        bound = std::max(bound, layered);
    }

    // Any t of the containers hold no more than t containers that each have
    // the j-th largest volume limit and the largest load limit, or the
    // largest volume limit and the j-th largest load limit: where the exact
    // search's bounds prove that such a fleet takes no assignment, neither
    // do any t real ones. More containers never make a proof, so the first t
    // without one is found by halving.
    // With weights, the same with the j-th largest weight limit beside the
    // largest volume and load limits.
    std::vector<double> raw, weightLimits;
    std::vector<std::int32_t> loadLimits;
    for (std::int32_t c : u.index) {
        raw.push_back(containers[size_t(c)].volumeLimit);
        loadLimits.push_back(containers[size_t(c)].loadLimit);
        weightLimits.push_back(containers[size_t(c)].weightLimit);
    }
    std::sort(raw.begin(), raw.end(), std::greater<double>());
    std::sort(loadLimits.begin(), loadLimits.end(), std::greater<std::int32_t>());
    std::sort(weightLimits.begin(), weightLimits.end(), std::greater<double>());
    auto fleetsProve = [&](std::int32_t t) {
        std::vector<ExactContainer> byVolume, byCount, byWeight;
        for (std::int32_t j = 0; j < t; ++j) {
            byVolume.push_back({raw[size_t(j)], loadLimits[0]});
            byCount.push_back({raw[0], loadLimits[size_t(j)]});
            byWeight.push_back({raw[0], loadLimits[0], weightLimits[size_t(j)]});
        }
        return exactBoundsProof(volumes, byVolume, exactLimits(volumes, byVolume, &u.sums)).has_value() ||
               exactBoundsProof(volumes, byCount, exactLimits(volumes, byCount, &u.sums)).has_value() ||
               (u.limits.weighed() &&
                exactBoundsProof(volumes, byWeight, exactLimits(volumes, u.limits.weights, byWeight, &u.sums))
                    .has_value());
    };
    if (bound <= k && fleetsProve(bound)) {
        std::int32_t lo = bound + 1, hi = k;  // a proof at lo - 1; none at k (the whole table has none)
        while (lo < hi) {
            const std::int32_t mid = lo + (hi - lo) / 2;
            if (fleetsProve(mid))
                lo = mid + 1;
            else
                hi = mid;
        }
        bound = lo;
    }
    return std::max(bound, jointBound(u, n, bound));
}

std::int32_t fewestLowerBound(const std::vector<double>& volumes,
                              const std::vector<ExactContainer>& containers) {
    return fewestLowerBound(volumes, containers, FewestUsable(volumes, containers));
}

std::int32_t fewestLowerBound(const std::vector<double>& volumes, const Weights& weights,
                              const std::vector<ExactContainer>& containers) {
    return fewestLowerBound(volumes, containers, FewestUsable(volumes, weights, containers));
}

FewestMeasure fewestMeasure(const std::vector<ExactContainer>& containers, const PlacingOrder& placingOrder) {
    FewestMeasure m;
    for (size_t c = 0; c < placingOrder.size() && c < containers.size(); ++c)
        if (!placingOrder[c].empty()) {
            ++m.used;
            m.usedLimit += containers[c].volumeLimit;
        }
    return m;
}

FewestMeasure fewestMeasureOf(const QVector<LoadedContainer>& containers) {
    FewestMeasure m;
    for (const LoadedContainer& box : containers)
        if (box.loadCount > 0) {
            ++m.used;
            m.usedLimit += box.volumeLimit;
        }
    return m;
}

QString fewestStatusText(std::int32_t used, std::int32_t listed, std::int32_t bound,
                         const std::function<QString(const QString&)>& translate) {
    const bool proven = used <= bound;
    const QString format = QString::fromLatin1(proven ? FewestProvenStatusText : FewestBoundStatusText);
    QStringList args{QString::number(used), QString::number(listed)};
    if (!proven) args.append(QString::number(bound));
    return formatArgs(translate ? translate(format) : format, args);
}

std::vector<FleetKind> fleetKinds(const std::vector<ExactContainer>& containers, const FewestUsable& u) {
    std::vector<FleetKind> kinds;
    for (std::int32_t c : u.index) {
        const ExactContainer& limits = containers[size_t(c)];
        auto same = [&](const FleetKind& k) {
            const ExactContainer& first = containers[size_t(k.members[0])];
            return first.volumeLimit == limits.volumeLimit && first.loadLimit == limits.loadLimit &&
                   first.weightLimit == limits.weightLimit;
        };
        auto kind = std::find_if(kinds.begin(), kinds.end(), same);
        if (kind == kinds.end()) {
            ExactContainer searched = limits;
            searched.loadLimit = std::min(limits.loadLimit, u.limits.tightLimit[size_t(c)]);
            kinds.push_back({searched, {}});
            kind = kinds.end() - 1;
        }
        kind->members.push_back(c);
    }
    return kinds;
}

std::optional<std::vector<std::vector<std::int32_t>>> fleetNumbers(const std::vector<FleetKind>& kinds,
                                                                   std::int32_t t, size_t most,
                                                                   bool exchanges) {
    auto dominates = [&](const FleetKind& a, const FleetKind& b) {
        return a.searched.volumeLimit >= b.searched.volumeLimit &&
               a.searched.loadLimit >= b.searched.loadLimit &&
               a.searched.weightLimit >= b.searched.weightLimit;
    };
    std::vector<std::vector<std::int32_t>> out;
    if (kinds.empty()) return out;
    std::vector<std::int32_t> x(kinds.size(), 0);
    bool tooMany = false;
    // Kinds of equal limits take their turns in order: the earlier first.
    auto walk = [&](auto&& self, size_t j, std::int32_t left) -> void {
        if (tooMany) return;
        if (j + 1 == kinds.size()) {
            if (left > std::int32_t(kinds[j].members.size())) return;
            x[j] = left;
            for (size_t a = 0; a < kinds.size() && exchanges; ++a)
                for (size_t b = 0; b < kinds.size(); ++b)
                    if (a != b && x[b] > 0 && x[a] < std::int32_t(kinds[a].members.size()) &&
                        dominates(kinds[a], kinds[b]) && (!dominates(kinds[b], kinds[a]) || a < b))
                        return;
            out.push_back(x);
            tooMany = out.size() > most;
            return;
        }
        for (std::int32_t here = 0; here <= std::min(left, std::int32_t(kinds[j].members.size())); ++here) {
            x[j] = here;
            self(self, j + 1, left - here);
        }
    };
    walk(walk, 0, t);
    if (tooMany) return std::nullopt;
    return out;
}

#include "core/engine/fitfinder.h"

#include <algorithm>
#include <cmath>
#include <numeric>
#include <random>

namespace {

// Below this a change of the weighted excess is rounding, not a gain.
constexpr double kGain = 1e-12;

class Finder {
public:
    Finder(const std::vector<double>& volumes, const Weights& weights,
           const std::vector<ExactContainer>& containers, const FinderOptions& options)
        : vol_(volumes), wt_(weights), all_(containers), options_(options), random_(options.seed) {
        if (options.containers.empty()) {
            use_.resize(containers.size());
            std::iota(use_.begin(), use_.end(), 0);
        } else {
            for (std::int32_t c : options.containers)
                if (c >= 0 && size_t(c) < containers.size()) use_.push_back(c);
            std::sort(use_.begin(), use_.end());
            use_.erase(std::unique(use_.begin(), use_.end()), use_.end());
        }
        n_ = std::int32_t(volumes.size());
        k_ = std::int32_t(use_.size());
        double absSum = 0;
        for (double v : volumes) {
            absSum += std::fabs(v);
            negative_ = negative_ || v < 0;
        }
        scale_ = n_ > 0 && absSum > 0 ? double(n_) / absSum : 1.0;
        // Weight excess in units of the mean load's weight, as volume in its.
        weighed_ = !wt_.empty();
        double weightSum = 0;
        for (double w : wt_) weightSum += w;
        scaleW_ = n_ > 0 && weightSum > 0 ? double(n_) / weightSum : 1.0;
        for (std::int32_t c : use_) {
            const double weightLimit = containers[size_t(c)].weightLimit;
            capW_.push_back(weightLimit);
            effW_.push_back(weightLimit == INFINITY ? INFINITY
                                                    : weightLimit + 1e-12 * (weightLimit + weightSum));
            shrinkW_.push_back(0);
        }
        for (std::int32_t c : use_) {
            const double limit = containers[size_t(c)].volumeLimit;
            cap_.push_back(limit);
            // A little above the limit: sums the program's rounding still
            // places (ten loads of 0.1 into 1) count as fitting; the check
            // in the program's arithmetic decides at the end.
            eff_.push_back(limit + 1e-12 * (std::fabs(limit) + absSum));
            // Excess in units of the mean load, or of the container's own
            // limit where that is smaller: a container of 2e-9 beside loads
            // of 1e15 still sees its own excess.
            unit_.push_back(limit != 0 ? std::max(scale_, 1 / std::fabs(limit)) : scale_);
            shrink_.push_back(0);
            lim_.push_back(std::max<std::int32_t>(0, containers[size_t(c)].loadLimit));
        }
        where_.assign(size_t(n_), -1);
        pos_.assign(size_t(n_), 0);
        members_.assign(size_t(k_), {});
        sorted_.assign(size_t(k_), {});
        dirty_.assign(size_t(k_), true);
        sum_.assign(size_t(k_), 0);
        sumW_.assign(size_t(k_), 0);
        weight_.assign(size_t(k_), 1);
        excess_.assign(size_t(k_), 0);
    }

    FinderResult run() {
        FinderResult out;
        if (n_ == 0) {
            out.found = true;
            out.placingOrder.assign(all_.size(), {});
            return out;
        }
        if (k_ == 0) return out;
        std::int64_t restart = 0;
        while (!stopped() && !(options_.maxMoves > 0 && out.moves >= options_.maxMoves)) {
            if (!start(restart)) break;
            std::int64_t sinceBest = 0;
            double best = total();
            // Long enough for the weights to walk out of most local minima,
            // short enough to try many starts on small tables.
            const std::int64_t patience = 2000 + 20 * std::int64_t(n_);
            while (sinceBest < patience) {
                if (stopped() || (options_.maxMoves > 0 && out.moves >= options_.maxMoves)) return out;
                if (violated_.empty()) {
                    if (materialise(out.placingOrder)) {
                        out.found = true;
                        out.restarts = restart;
                        return out;
                    }
                    if (givenUp_) return out;
                    continue;  // limits lowered where the program's sums disagreed
                }
                const std::int32_t a = violated_[size_t(pick(std::int32_t(violated_.size())))];
                if (!improve(a)) weight_[size_t(a)] += 1;
                ++out.moves;
                const double now = total();
                if (now < best - kGain) {
                    best = now;
                    sinceBest = 0;
                } else {
                    ++sinceBest;
                }
            }
            ++restart;
        }
        out.restarts = restart;
        return out;
    }

private:
    bool stopped() const {
        if (options_.stop.stop_requested()) return true;
        return options_.until != std::chrono::steady_clock::time_point::max() &&
               std::chrono::steady_clock::now() >= options_.until;
    }

    std::int32_t pick(std::int32_t count) {
        return std::int32_t(std::uniform_int_distribution<std::int32_t>(0, count - 1)(random_));
    }

    // A container's excess: volume over its limit in units of the mean
    // load (or of its own limit where that is smaller: a container of 2e-9
    // beside loads of 1e15 still sees its own excess), weight over its limit
    // in units of the mean load's weight, and loads over its load limit. An
    // empty container keeps its limits whatever they are (a negative volume
    // limit included).
    double excessOf(std::int32_t k, double sum, double sumW, std::int32_t count) const {
        if (count <= 0) return 0;
        const double over = sum - eff_[size_t(k)];
        double e = (over > 0 ? over * unit_[size_t(k)] : 0.0) + double(std::max(0, count - lim_[size_t(k)]));
        if (weighed_) {
            const double overW = sumW - effW_[size_t(k)];
            if (overW > 0) e += overW * scaleW_;
        }
        return e;
    }
    double weightOf(std::int32_t load) const { return weighed_ ? wt_[size_t(load)] : 0.0; }

    // The unweighted total excess (progress of a start).
    double total() const { return std::accumulate(excess_.begin(), excess_.end(), 0.0); }

    void refresh(std::int32_t k) {
        excess_[size_t(k)] =
            excessOf(k, sum_[size_t(k)], sumW_[size_t(k)], std::int32_t(members_[size_t(k)].size()));
        const bool over = excess_[size_t(k)] > 0;
        const auto at = std::find(violated_.begin(), violated_.end(), k);
        if (over && at == violated_.end()) violated_.push_back(k);
        if (!over && at != violated_.end()) {
            *at = violated_.back();
            violated_.pop_back();
        }
    }

    void put(std::int32_t load, std::int32_t k) {
        where_[size_t(load)] = k;
        pos_[size_t(load)] = std::int32_t(members_[size_t(k)].size());
        members_[size_t(k)].push_back(load);
        dirty_[size_t(k)] = true;
        sum_[size_t(k)] += vol_[size_t(load)];
        sumW_[size_t(k)] += weightOf(load);
    }

    void take(std::int32_t load) {
        const std::int32_t k = where_[size_t(load)];
        auto& list = members_[size_t(k)];
        const std::int32_t p = pos_[size_t(load)];
        list[size_t(p)] = list.back();
        pos_[size_t(list[size_t(p)])] = p;
        list.pop_back();
        sum_[size_t(k)] -= vol_[size_t(load)];
        sumW_[size_t(k)] -= weightOf(load);
        where_[size_t(load)] = -1;
        dirty_[size_t(k)] = true;
    }

    // Sums from scratch, so rounding of the running sums never piles up.
    void resum() {
        for (std::int32_t k = 0; k < k_; ++k) {
            double s = 0, sw = 0;
            for (std::int32_t b : members_[size_t(k)]) {
                s += vol_[size_t(b)];
                sw += weightOf(b);
            }
            sum_[size_t(k)] = s;
            sumW_[size_t(k)] = sw;
        }
        violated_.clear();
        for (std::int32_t k = 0; k < k_; ++k) refresh(k);
    }

    // Best fit by decreasing volume (on later starts the order and the ties
    // are shaken): each load goes where it leaves the least room within both
    // limits, or, where it fits nowhere, where it adds the least excess.
    bool start(std::int64_t restart) {
        for (auto& list : members_) list.clear();
        std::fill(dirty_.begin(), dirty_.end(), true);
        std::fill(sum_.begin(), sum_.end(), 0.0);
        std::fill(sumW_.begin(), sumW_.end(), 0.0);
        std::fill(weight_.begin(), weight_.end(), 1.0);
        std::vector<std::int32_t> order(static_cast<size_t>(n_));
        std::iota(order.begin(), order.end(), 0);
        // With weights, a load's size is its volume and its weight, each in
        // units of the mean load's.
        std::vector<double> key(vol_);
        if (weighed_)
            for (std::int32_t i = 0; i < n_; ++i)
                key[size_t(i)] = vol_[size_t(i)] * scale_ + wt_[size_t(i)] * scaleW_;
        if (restart > 0) {
            std::uniform_real_distribution<double> shake(0.8, 1.2);
            for (double& v : key) v *= shake(random_);
        }
        std::stable_sort(order.begin(), order.end(),
                         [&](std::int32_t a, std::int32_t b) { return key[size_t(a)] > key[size_t(b)]; });
        const std::int32_t offset = restart > 0 ? pick(k_) : 0;
        for (std::int32_t load : order) {
            if ((load & 255) == 0 && stopped()) return false;
            const double v = vol_[size_t(load)], w = weightOf(load);
            std::int32_t fit = -1, other = -1;
            double fitRoom = 0, otherCost = 0;
            for (std::int32_t i = 0; i < k_; ++i) {
                const std::int32_t k = (i + offset) % k_;
                const std::int32_t count = std::int32_t(members_[size_t(k)].size());
                double room = eff_[size_t(k)] - (sum_[size_t(k)] + v);
                bool fitsWeight = true;
                if (weighed_) {
                    const double roomW = effW_[size_t(k)] - (sumW_[size_t(k)] + w);
                    fitsWeight = roomW >= 0;
                    // The room left in both, each in units of the mean load's.
                    room = room * scale_ + (roomW == INFINITY ? 0.0 : roomW * scaleW_);
                }
                if (count < lim_[size_t(k)] && room >= 0 && fitsWeight) {
                    if (fit < 0 || room < fitRoom) {
                        fit = k;
                        fitRoom = room;
                    }
                } else if (fit < 0) {
                    const double cost = excessOf(k, sum_[size_t(k)] + v, sumW_[size_t(k)] + w, count + 1) -
                                        excessOf(k, sum_[size_t(k)], sumW_[size_t(k)], count);
                    if (other < 0 || cost < otherCost) {
                        other = k;
                        otherCost = cost;
                    }
                }
            }
            put(load, fit >= 0 ? fit : other);
        }
        resum();
        return true;
    }

    struct Move {
        double gain = -kGain;               // weighted excess change; only lower counts
        std::int32_t out1 = -1, out2 = -1;  // loads leaving a
        std::int32_t in1 = -1, in2 = -1;    // loads leaving b
    };

    // A container's loads by increasing volume, rebuilt when it changed.
    const std::vector<std::pair<double, std::int32_t>>& sorted(std::int32_t k) {
        auto& list = sorted_[size_t(k)];
        if (dirty_[size_t(k)]) {
            list.clear();
            for (std::int32_t b : members_[size_t(k)]) list.emplace_back(vol_[size_t(b)], b);
            std::sort(list.begin(), list.end());
            dirty_[size_t(k)] = false;
        }
        return list;
    }

    // The volumes dv that a may gain (and b lose), with dn loads likewise,
    // for which the weighted excess of the two changes by less than target:
    // an open interval, as that change is convex and piecewise linear in dv.
    // Widened a little; each candidate is then evaluated exactly.
    struct Window {
        double lo = 0, hi = 0;
        bool empty() const { return !(lo < hi); }
    };
    Window window(std::int32_t a, std::int32_t b, std::int32_t dn, double target) const {
        const double wa = weight_[size_t(a)], wb = weight_[size_t(b)];
        const std::int32_t na = std::int32_t(members_[size_t(a)].size());
        const std::int32_t nb = std::int32_t(members_[size_t(b)].size());
        const double counts = wa * double(std::max(0, na + dn - lim_[size_t(a)])) +
                              wb * double(std::max(0, nb - dn - lim_[size_t(b)]));
        const double base = wa * excess_[size_t(a)] + wb * excess_[size_t(b)];
        // With weights the volume part is bounded by what the weight part
        // leaves at best: the least its excess can be, whatever moves.
        double leastWeightPart = 0;
        if (weighed_) {
            const double roomA = effW_[size_t(a)] - sumW_[size_t(a)];  // a goes over above this gain
            const double overB = sumW_[size_t(b)] - effW_[size_t(b)];  // b goes over below this loss
            if (overB > roomA) leastWeightPart = std::min(wa, wb) * scaleW_ * (overB - roomA);
        }
        const double t = target + base - counts - leastWeightPart;  // bound on the volume part
        if (!(t > 0)) return {};
        const double alpha = wa * unit_[size_t(a)], beta = wb * unit_[size_t(b)];
        const double pa = eff_[size_t(a)] - sum_[size_t(a)];  // a goes over above this
        const double pb = sum_[size_t(b)] - eff_[size_t(b)];  // b goes over below this
        auto f = [&](double x) { return alpha * std::max(0.0, x - pa) + beta * std::max(0.0, pb - x); };
        const double x1 = std::min(pa, pb), x2 = std::max(pa, pb);
        const double f1 = f(x1), f2 = f(x2);
        Window w;
        if (f1 < t)
            w.lo = pb - t / beta;
        else if (f2 < t)
            w.lo = x1 + (f1 - t) / (f1 - f2) * (x2 - x1);
        else
            return {};
        if (f2 < t)
            w.hi = pa + t / alpha;
        else
            w.hi = x1 + (t - f1) / (f2 - f1) * (x2 - x1);
        const double margin = 1e-9 * (std::fabs(w.lo) + std::fabs(w.hi)) + 1e-12 / scale_;
        w.lo -= margin;
        w.hi += margin;
        return w;
    }

    // The best move between a and b, and whether it lowers the weighted
    // excess. Only loads whose volumes fall in the window are looked at.
    bool bestBetween(std::int32_t a, std::int32_t b, Move& best) {
        const auto& A = sorted(a);
        const auto& B = sorted(b);
        const double sa = sum_[size_t(a)], sb = sum_[size_t(b)];
        const double swa = sumW_[size_t(a)], swb = sumW_[size_t(b)];
        const std::int32_t na = std::int32_t(A.size()), nb = std::int32_t(B.size());
        const double wa = weight_[size_t(a)], wb = weight_[size_t(b)];
        const double base = wa * excess_[size_t(a)] + wb * excess_[size_t(b)];
        auto change = [&](double dv, double dw, std::int32_t dn) {
            return wa * excessOf(a, sa + dv, swa + dw, na + dn) +
                   wb * excessOf(b, sb - dv, swb - dw, nb - dn) - base;
        };
        bool found = false;
        auto offer = [&](double g, std::int32_t o1, std::int32_t o2, std::int32_t i1, std::int32_t i2) {
            if (g < best.gain) {
                best = Move{g, o1, o2, i1, i2};
                found = true;
            }
        };
        // The loads of B from index `from` on whose volume lies in (lo, hi).
        auto inB = [&](double lo, double hi, std::int32_t from, auto visit) {
            auto it = std::upper_bound(B.begin() + from, B.end(), lo,
                                       [](double v, const auto& e) { return v < e.first; });
            for (; it != B.end() && it->first < hi; ++it) visit(*it, std::int32_t(it - B.begin()));
        };
        // 1-0: a load of a moves to b.
        if (const Window w = window(a, b, -1, best.gain); !w.empty())
            for (const auto& [vi, i] : A)
                if (-vi > w.lo && -vi < w.hi) offer(change(-vi, -weightOf(i), -1), i, -1, -1, -1);
        // 0-1: a load of b moves to a, which helps only where a negative
        // volume lowers a's sum.
        if (negative_)
            if (const Window w = window(a, b, 1, best.gain); !w.empty())
                for (const auto& e : B)
                    if (e.first > w.lo && e.first < w.hi)
                        offer(change(e.first, weightOf(e.second), 1), -1, -1, e.second, -1);
        // 1-1: dv = vj - vi.
        if (const Window w = window(a, b, 0, best.gain); !w.empty())
            for (const auto& load : A) {
                const double vi = load.first;
                const std::int32_t i = load.second;
                inB(vi + w.lo, vi + w.hi, 0, [&](const auto& e, std::int32_t) {
                    offer(change(e.first - vi, weightOf(e.second) - weightOf(i), 0), i, -1, e.second, -1);
                });
            }
        // 2-1: dv = vj - vi1 - vi2.
        if (const Window w = window(a, b, -1, best.gain); !w.empty() && nb > 0)
            for (std::int32_t x = 0; x < na; ++x)
                for (std::int32_t y = x + 1; y < na; ++y) {
                    const double out = A[size_t(x)].first + A[size_t(y)].first;
                    const double outW = weightOf(A[size_t(x)].second) + weightOf(A[size_t(y)].second);
                    inB(out + w.lo, out + w.hi, 0, [&](const auto& e, std::int32_t) {
                        offer(change(e.first - out, weightOf(e.second) - outW, -1), A[size_t(x)].second,
                              A[size_t(y)].second, e.second, -1);
                    });
                }
        // 1-2: dv = vj1 + vj2 - vi.
        if (const Window w = window(a, b, 1, best.gain); !w.empty() && nb > 1)
            for (const auto& load : A) {
                const double vi = load.first;
                const std::int32_t i = load.second;
                for (std::int32_t y = 0; y + 1 < nb; ++y) {
                    const double v1 = B[size_t(y)].first;
                    const double w1 = weightOf(B[size_t(y)].second);
                    inB(vi - v1 + w.lo, vi - v1 + w.hi, y + 1, [&](const auto& e, std::int32_t) {
                        offer(change(v1 + e.first - vi, w1 + weightOf(e.second) - weightOf(i), 1), i, -1,
                              B[size_t(y)].second, e.second);
                    });
                }
            }
        return found;
    }

    // One improving move out of a, the first container b (from a random
    // one on) that offers one taking that pair's best. False when none exists.
    bool improve(std::int32_t a) {
        const std::int32_t offset = pick(k_);
        for (std::int32_t i = 0; i < k_; ++i) {
            const std::int32_t b = (i + offset) % k_;
            if (b == a) continue;
            Move m;
            if (!bestBetween(a, b, m)) continue;
            for (std::int32_t load : {m.out1, m.out2})
                if (load >= 0) take(load);
            for (std::int32_t load : {m.in1, m.in2})
                if (load >= 0) take(load);
            for (std::int32_t load : {m.out1, m.out2})
                if (load >= 0) put(load, b);
            for (std::int32_t load : {m.in1, m.in2})
                if (load >= 0) put(load, a);
            refresh(a);
            refresh(b);
            return true;
        }
        return false;
    }

    // Every container within its limits in the search's sums: order each
    // one's loads to pass the program's fit test and check the whole. Where
    // the program's sums disagree, that container's limit is lowered below
    // its loads' sum (further each time) and the search goes on.
    bool materialise(PlacingOrder& order) {
        resum();
        if (!violated_.empty()) return false;
        order.assign(all_.size(), {});
        bool fits = true;
        for (std::int32_t k = 0; k < k_; ++k) {
            auto& o = order[size_t(use_[size_t(k)])];
            o = members_[size_t(k)];
            if (orderToFit(vol_, wt_, all_[size_t(use_[size_t(k)])], o)) continue;
            fits = false;
            // Lower the limit whose sums disagree: the volume's, or else the weight's.
            std::vector<std::int32_t> byVolume = members_[size_t(k)];
            const bool volumeFits = orderToFit(vol_, cap_[size_t(k)], byVolume);
            std::vector<double>& eff = volumeFits ? effW_ : eff_;
            const std::vector<double>& sums = volumeFits ? sumW_ : sum_;
            const double cap = volumeFits ? capW_[size_t(k)] : cap_[size_t(k)];
            const double unit = volumeFits ? scaleW_ : unit_[size_t(k)];
            double& step = (volumeFits ? shrinkW_ : shrink_)[size_t(k)];
            // The first step shows as excess well above the rounding of gains,
            // and goes below the sum by more than its rounding swallows.
            step = step > 0 ? step * 2 : std::max({std::fabs(cap) * 1e-15, 1e3 * kGain / unit, 1e-300});
            const double sum = sums[size_t(k)];
            while (!(std::min(eff[size_t(k)], sum) - step < sum) && step < INFINITY) step *= 2;
            eff[size_t(k)] = std::min(eff[size_t(k)], sum) - step;
            refresh(k);
        }
        if (fits && verifyPlacement(vol_, wt_, all_, order)) return true;
        order.clear();
        if (violated_.empty()) {
            // Only possible if the check disagreed with the ordering above:
            // give up on this table rather than loop.
            givenUp_ = true;
        }
        return false;
    }

    const std::vector<double>& vol_;
    const Weights& wt_;  // empty: weight decides nothing
    const std::vector<ExactContainer>& all_;
    const FinderOptions& options_;
    std::mt19937_64 random_;
    std::vector<std::int32_t> use_;
    std::int32_t n_ = 0, k_ = 0;
    double scale_ = 1, scaleW_ = 1;
    std::vector<double> unit_;  // per container: the volume excess's scale
    bool weighed_ = false;
    std::vector<double> cap_, eff_, shrink_;
    std::vector<double> capW_, effW_, shrinkW_;  // the same of the weight limits
    std::vector<std::int32_t> lim_;
    std::vector<std::int32_t> where_, pos_;
    std::vector<std::vector<std::int32_t>> members_;
    std::vector<std::vector<std::pair<double, std::int32_t>>> sorted_;
    std::vector<char> dirty_;
    std::vector<double> sum_, sumW_, weight_, excess_;
    std::vector<std::int32_t> violated_;
    bool givenUp_ = false;
    bool negative_ = false;  // some load has a negative volume
};

}  // namespace

FinderResult findAssignment(const std::vector<double>& volumes, const std::vector<ExactContainer>& containers,
                            const FinderOptions& options) {
    return findAssignment(volumes, Weights{}, containers, options);
}

FinderResult findAssignment(const std::vector<double>& volumes, const Weights& weights,
                            const std::vector<ExactContainer>& containers, const FinderOptions& options) {
    if (!allUsable(volumes, weights, containers)) return {};
    const Weights decisive = weightsThatMatter(weights, containers);
    Finder finder(volumes, decisive, containers, options);
    return finder.run();
}

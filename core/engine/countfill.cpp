#include "core/engine/countfill.h"

#include <algorithm>
#include <cmath>
#include <numeric>
#include <random>

namespace {

// Containers at the end of the order that get every way of filling them.
constexpr std::int32_t kExhaustive = 5;
// Steps of the search per start, before it starts again in another order.
constexpr std::int64_t kStepsPerStart = 200'000;
// Rounds of ruin and recreate per start, and the steps of each round.
constexpr std::int64_t kRebuilds = 2'000;
constexpr std::int64_t kStepsPerHandful = 20'000;

class CountFill {
public:
    CountFill(const std::vector<double>& volumes, const std::vector<ExactContainer>& containers,
              std::uint64_t seed)
        : random_(seed) {
        const std::int64_t n = std::int64_t(volumes.size());
        if (n == 0) return;
        std::int64_t total = 0;
        for (double v : volumes) {
            if (!(v >= 0 && v < 9007199254740992.0) || v != std::floor(v)) return;
            value_.push_back(std::int64_t(v));
            total += value_.back();
            if (total >= (std::int64_t(1) << 53)) return;
        }
        std::int64_t slots = 0, room = 0;
        for (size_t c = 0; c < containers.size(); ++c) {
            const std::int32_t count = std::max<std::int32_t>(0, containers[c].loadLimit);
            if (count == 0) continue;
            const double limit = containers[c].volumeLimit;
            if (!(limit >= 0 && limit < 9007199254740992.0) || limit != std::floor(limit)) return;
            slots += count;
            room += std::int64_t(limit);
            if (slots > n || room > total) return;
            fill_.push_back({std::int32_t(c), count, std::int64_t(limit)});
        }
        ready_ = slots == n && room == total;
    }

    bool ready() const { return ready_; }

    std::optional<PlacingOrder> run(const std::vector<double>& volumes,
                                    const std::vector<ExactContainer>& containers,
                                    std::chrono::steady_clock::time_point until,
                                    const std::stop_token& stop) {
        std::vector<std::int32_t> loads(value_.size());
        std::iota(loads.begin(), loads.end(), 0);
        std::sort(loads.begin(), loads.end(),
                  [&](std::int32_t a, std::int32_t b) { return value_[size_t(a)] < value_[size_t(b)]; });
        while (!stop.stop_requested() && std::chrono::steady_clock::now() < until) {
            // Smallest count first (the fewest ways to fill), ties at random.
            std::shuffle(fill_.begin(), fill_.end(), random_);
            std::stable_sort(fill_.begin(), fill_.end(),
                             [](const Fill& a, const Fill& b) { return a.count < b.count; });
            free_ = loads;
            chosen_.assign(fill_.size(), {});
            steps_ = 0;
            if (!solve(0) && !rebuild(until, stop)) continue;
            PlacingOrder order(containers.size());
            for (size_t f = 0; f < fill_.size(); ++f) {
                order[size_t(fill_[f].container)] = chosen_[f];
                if (!orderToFit(volumes, containers[size_t(fill_[f].container)].volumeLimit,
                                order[size_t(fill_[f].container)]))
                    return std::nullopt;
            }
            if (verifyPlacement(volumes, containers, order)) return order;
            return std::nullopt;
        }
        return std::nullopt;
    }

private:
    struct Fill {
        std::int32_t container, count;
        std::int64_t target;
    };

    // Fills fill_[f] and the ones after it from free_ (ascending by volume).
    bool solve(size_t f) {
        if (f == fill_.size()) return free_.empty();
        const bool every = fill_.size() - f <= size_t(kExhaustive);
        const Fill& want = fill_[f];
        std::vector<std::int32_t> pick;
        bool done = false;
        // Sets of want.count free loads adding up to want.target; each goes
        // on to the next container (only the first one found, except at the end).
        enumerate(want.count, want.target, pick, [&](const std::vector<std::int32_t>& set) {
            std::vector<std::int32_t> rest;
            rest.reserve(free_.size() - set.size());
            // set holds positions in free_, ascending.
            size_t s = 0;
            for (size_t i = 0; i < free_.size(); ++i) {
                if (s < set.size() && size_t(set[s]) == i) {
                    ++s;
                    continue;
                }
                rest.push_back(free_[i]);
            }
            std::vector<std::int32_t> loads;
            for (std::int32_t p : set) loads.push_back(free_[size_t(p)]);
            std::vector<std::int32_t> before = std::move(free_);
            free_ = std::move(rest);
            chosen_[f] = loads;
            done = solve(f + 1);
            if (!done) free_ = std::move(before);
            return done || !every || steps_ > kStepsPerStart;  // stop enumerating
        });
        return done;
    }

    // Ruin and recreate (a large neighbourhood search): fills the containers
    // one by one with the first set found, leaving those with none empty;
    // then, while some are empty, frees them together with a few filled ones
    // at random and tries every way of filling that handful from the loads
    // they free, else fills them one by one again. True once every container
    // is filled; false after kRebuilds rounds (then the caller starts again
    // in another order), at the time or on a stop.
    bool rebuild(std::chrono::steady_clock::time_point until, const std::stop_token& stop) {
        chosen_.assign(fill_.size(), {});
        std::vector<size_t> all(fill_.size());
        std::iota(all.begin(), all.end(), 0);
        fillEach(all);
        for (std::int64_t round = 0; round < kRebuilds; ++round) {
            std::vector<size_t> open;
            std::vector<size_t> filled;
            for (size_t f = 0; f < fill_.size(); ++f) (chosen_[f].empty() ? open : filled).push_back(f);
            if (open.empty()) return true;
            if ((round & 15) == 0 && (stop.stop_requested() || std::chrono::steady_clock::now() >= until))
                return false;
            std::shuffle(filled.begin(), filled.end(), random_);
            const size_t extra = std::min(filled.size(), size_t(2 + random_() % 4));
            std::vector<size_t> handful(open);
            handful.insert(handful.end(), filled.begin(), filled.begin() + std::ptrdiff_t(extra));
            for (size_t f : handful) {
                free_.insert(free_.end(), chosen_[f].begin(), chosen_[f].end());
                chosen_[f].clear();
            }
            sortFree();
            std::shuffle(handful.begin(), handful.end(), random_);
            std::stable_sort(handful.begin(), handful.end(),
                             [&](size_t a, size_t b) { return fill_[a].count < fill_[b].count; });
            steps_ = kStepsPerStart - kStepsPerHandful;
            if (handful.size() <= size_t(kExhaustive) + 2 && solveAll(handful, 0)) return true;
            fillEach(handful);
        }
        return false;
    }

    // Each of list (fill_ positions) in turn takes the first set of free
    // loads found within a few steps, or stays empty.
    void fillEach(const std::vector<size_t>& list) {
        for (size_t f : list) {
            std::vector<std::int32_t> pick;
            steps_ = kStepsPerStart - kStepsPerHandful / 8;
            enumerate(fill_[f].count, fill_[f].target, pick, [&](const std::vector<std::int32_t>& set) {
                take(f, set);
                return true;
            });
        }
    }

    // Every way of filling list[i..] from the free loads, within the steps left.
    bool solveAll(const std::vector<size_t>& list, size_t i) {
        if (i == list.size()) return true;
        const size_t f = list[i];
        std::vector<std::int32_t> pick;
        bool done = false;
        enumerate(fill_[f].count, fill_[f].target, pick, [&](const std::vector<std::int32_t>& set) {
            const std::vector<std::int32_t> before = free_;
            take(f, set);
            done = solveAll(list, i + 1);
            if (!done) {
                free_ = before;
                chosen_[f].clear();
            }
            return done || steps_ > kStepsPerStart;
        });
        return done;
    }

    // fill_[f] takes the free loads at positions set (ascending).
    void take(size_t f, const std::vector<std::int32_t>& set) {
        chosen_[f].clear();
        for (std::int32_t p : set) chosen_[f].push_back(free_[size_t(p)]);
        for (auto p = set.rbegin(); p != set.rend(); ++p) free_.erase(free_.begin() + *p);
    }

    void sortFree() {
        std::sort(free_.begin(), free_.end(),
                  [&](std::int32_t a, std::int32_t b) { return value_[size_t(a)] < value_[size_t(b)]; });
    }

    // Calls visit with the positions (ascending) of `count` free loads adding
    // up to `target`, the first position tried from a random one on; stops
    // when visit returns true.
    template <class Visit>
    void enumerate(std::int32_t count, std::int64_t target, std::vector<std::int32_t>& pick, Visit visit) {
        const std::int32_t r = std::int32_t(free_.size());
        if (count > r) return;
        std::vector<std::int64_t> prefix(size_t(r) + 1, 0);
        for (std::int32_t i = 0; i < r; ++i)
            prefix[size_t(i) + 1] = prefix[size_t(i)] + value_[size_t(free_[size_t(i)])];
        if (count == 0) {
            if (target == 0) visit(pick);
            return;
        }
        bool stopped = false;
        // Positions from `from` on, j more to pick, adding up to `rest`.
        auto dfs = [&](auto&& self, std::int32_t from, std::int32_t j, std::int64_t rest) -> void {
            if (stopped) return;
            if (++steps_ > kStepsPerStart) {
                stopped = true;
                return;
            }
            if (j == 0) {
                if (rest == 0) stopped = visit(pick);
                return;
            }
            for (std::int32_t i = from; i + j <= r && !stopped; ++i) {
                // The j smallest from i on exceed the rest: so will any later.
                if (prefix[size_t(i + j)] - prefix[size_t(i)] > rest) break;
                // The j largest are short of it: skip ahead.
                if (prefix[size_t(r)] - prefix[size_t(r - j)] < rest) return;
                if (i > from && value_[size_t(free_[size_t(i)])] == value_[size_t(free_[size_t(i - 1)])])
                    continue;
                pick.push_back(i);
                self(self, i + 1, j - 1, rest - value_[size_t(free_[size_t(i)])]);
                pick.pop_back();
            }
        };
        // The first load from a random position on, round to the start.
        const std::int32_t offset = std::int32_t(random_() % std::uint64_t(r));
        for (std::int32_t k = 0; k < r && !stopped; ++k) {
            const std::int32_t i = (k + offset) % r;
            if (i + count > r) continue;
            if (i > 0 && value_[size_t(free_[size_t(i)])] == value_[size_t(free_[size_t(i - 1)])]) continue;
            pick.push_back(i);
            dfs(dfs, i + 1, count - 1, target - value_[size_t(free_[size_t(i)])]);
            pick.pop_back();
        }
    }

    std::mt19937_64 random_;
    bool ready_ = false;
    std::vector<std::int64_t> value_;
    std::vector<Fill> fill_;
    std::vector<std::int32_t> free_;
    std::vector<std::vector<std::int32_t>> chosen_;
    std::int64_t steps_ = 0;
};

}  // namespace

std::optional<PlacingOrder> fillExactCounts(const std::vector<double>& volumes,
                                            const std::vector<ExactContainer>& containers, std::uint64_t seed,
                                            std::chrono::steady_clock::time_point until,
                                            const std::stop_token& stop) {
    CountFill fill(volumes, containers, seed);
    if (!fill.ready()) return std::nullopt;
    return fill.run(volumes, containers, until, stop);
}

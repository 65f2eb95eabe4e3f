#include "core/engine/fewestsearch.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <random>

#include "core/engine/exactsearch.h"
#include "core/engine/fitfinder.h"

namespace {

// The finder's first try at a count; doubled after every failure at that
// count, up to the longest, so that the other counts get their turns.
constexpr std::chrono::milliseconds kFirstSlice{10};
constexpr std::chrono::milliseconds kLongestSlice{640};
// The prover takes fleets of up to this many kinds, and counts with up to
// this many numbers per kind to search.
constexpr size_t kProvenKinds = 4;
constexpr size_t kProvenFleets = 120;
// The exact search's first time on each number, in seconds.
constexpr double kFirstProof = 0.05;

}  // namespace

namespace {

// Sets of containers for the finder to try: t containers that can hold the
// loads' volume and number, and hold the largest load, chosen with as small
// a total volume limit as a few greedy exchanges give.
class SubsetPicker {
public:
    SubsetPicker(const std::vector<double>& volumes, const std::vector<ExactContainer>& containers,
                 const FewestUsable& usable)
        : containers_(containers), u_(usable), n_(std::int64_t(volumes.size())) {}
    // (The weights, where they count, are in usable.)

    // A set of t containers whose volume limits add up to less than
    // `limitBelow`, or nothing when the exchanges find none. The first try
    // at a count (`tried` 0) takes the cheapest set the exchanges reach;
    // later ones keep more of the volume spare, since a set filled to the
    // last unit is hard to fill, and so on round.
    std::optional<std::vector<std::int32_t>> pick(std::int32_t t, double limitBelow, std::int64_t tried,
                                                  std::mt19937_64& random) const {
        const std::int32_t k = std::int32_t(u_.index.size());
        if (t <= 0 || t > k) return std::nullopt;
        std::vector<std::int32_t> order(u_.index);
        std::shuffle(order.begin(), order.end(), random);
        std::stable_sort(order.begin(), order.end(),
                         [&](std::int32_t a, std::int32_t b) { return w(a) > w(b); });
        std::vector<std::int32_t> in(order.begin(), order.begin() + t), out(order.begin() + t, order.end());

        // Too few loads taken: exchange the member taking fewest for the
        // outsider taking most while that gains.
        for (std::int32_t i = 0; i < t && count(in) < n_; ++i) {
            auto low = std::min_element(in.begin(), in.end(),
                                        [&](std::int32_t a, std::int32_t b) { return tight(a) < tight(b); });
            auto high = std::max_element(out.begin(), out.end(),
                                         [&](std::int32_t a, std::int32_t b) { return tight(a) < tight(b); });
            if (high == out.end() || tight(*high) <= tight(*low)) break;
            std::swap(*low, *high);
        }
        if (!holds(in)) return std::nullopt;

        // Exchanges for cheaper containers.
        static constexpr double kSpare[] = {0, 0.002, 0.01, 0.03, 0.1, 0.3};
        const double spare = double(u_.total) * kSpare[size_t(tried) % std::size(kSpare)];
        std::sort(out.begin(), out.end(), [&](std::int32_t a, std::int32_t b) { return raw(a) < raw(b); });
        std::sort(in.begin(), in.end(), [&](std::int32_t a, std::int32_t b) { return raw(a) > raw(b); });
        // The set's sums, kept up to date exchange by exchange.
        std::int64_t taken = count(in);
        long double held = 0;
        std::int32_t large = 0;  // members that take the largest load
        for (std::int32_t c : in) {
            held += std::max(0.0, w(c));
            large += takesLargest(c);
        }
        for (std::int32_t& member : in) {
            for (std::int32_t& outsider : out) {
                if (raw(outsider) >= raw(member)) break;
                const std::int64_t t2 = taken - tight(member) + tight(outsider);
                const long double h2 = held - std::max(0.0, w(member)) + std::max(0.0, w(outsider));
                const std::int32_t l2 = large - takesLargest(member) + takesLargest(outsider);
                if (t2 < n_ || (!u_.limits.negative && (h2 < u_.total + spare || l2 == 0))) continue;
                if (u_.limits.weighed()) {
                    std::vector<std::int32_t> trial(in);
                    std::replace(trial.begin(), trial.end(), member, outsider);
                    if (!holdsWeight(trial)) continue;
                }
                taken = t2;
                held = h2;
                large = l2;
                std::swap(member, outsider);
                break;
            }
        }
        double sum = 0;
        for (std::int32_t c : in) sum += raw(c);
        if (!(sum < limitBelow)) return std::nullopt;
        return in;
    }

    // The set `used` less one of its containers, if what is left still holds.
    std::optional<std::vector<std::int32_t>> dropOne(const PlacingOrder& order,
                                                     std::mt19937_64& random) const {
        std::vector<std::int32_t> used;
        for (size_t c = 0; c < order.size(); ++c)
            if (!order[c].empty()) used.push_back(std::int32_t(c));
        if (used.size() < 2) return std::nullopt;
        std::shuffle(used.begin(), used.end(), random);
        for (size_t i = 0; i < used.size(); ++i) {
            std::vector<std::int32_t> rest(used);
            rest.erase(rest.begin() + std::ptrdiff_t(i));
            if (holds(rest)) return rest;
        }
        return std::nullopt;
    }

private:
    double w(std::int32_t c) const { return u_.room[size_t(c)]; }
    double raw(std::int32_t c) const { return containers_[size_t(c)].volumeLimit; }
    bool takesLargest(std::int32_t c) const { return u_.limits.widened[size_t(c)] >= u_.largest; }
    std::int64_t tight(std::int32_t c) const { return u_.limits.tightLimit[size_t(c)]; }
    std::int64_t count(const std::vector<std::int32_t>& set) const {
        std::int64_t s = 0;
        for (std::int32_t c : set) s += tight(c);
        return s;
    }
    // The set takes every load by number and by volume, and one of its
    // containers takes the largest load.
    bool holds(const std::vector<std::int32_t>& set) const {
        if (count(set) < n_) return false;
        if (u_.limits.negative) return true;
        long double room = 0;
        bool largest = false;
        for (std::int32_t c : set) {
            room += std::max(0.0, w(c));
            largest = largest || takesLargest(c);
        }
        return room >= u_.total && largest && holdsWeight(set);
    }
    // The set's weight limits take the loads' weight (always, without weights).
    bool holdsWeight(const std::vector<std::int32_t>& set) const {
        if (!u_.limits.weighed()) return true;
        long double room = 0;
        for (std::int32_t c : set) room += u_.roomWeight[size_t(c)];
        return room >= u_.totalWeight;
    }

    const std::vector<ExactContainer>& containers_;
    const FewestUsable& u_;
    const std::int64_t n_;
};

}  // namespace

FewestSearch::FewestSearch(std::vector<double> volumes, std::vector<ExactContainer> containers,
                           FewestMeasure bar, Options options)
    : volumes_(std::move(volumes)),
      containers_(std::move(containers)),
      options_(options),
      cancel_(options_.stop),
      best_(bar),
      wakeOnStop_(options_.stop, WakeOnStop{this}) {}

void FewestSearch::WakeOnStop::operator()() const {
    std::lock_guard<std::mutex> lock(search->mutex_);
    search->changed_.notify_all();
}

FewestSearch::~FewestSearch() {
    stop();
}

void FewestSearch::start() {
    usable_ = std::make_unique<const FewestUsable>(volumes_, options_.weights, containers_);
    bound_.store(fewestLowerBound(volumes_, containers_, *usable_));
    std::lock_guard<std::mutex> lock(mutex_);
    lastImprovement_ = std::chrono::steady_clock::now();
    if (best_.used <= bound_.load()) {
        end(Ending::Proven);
        return;
    }
    improver_ = engine::startThread(options_.priority, [this](std::stop_token) { improve(); });
    if (options_.solver)
        prover_ = engine::startThread(options_.priority, [this](std::stop_token) { prove(); });
}

void FewestSearch::end(Ending ending) {
    if (ending_ != Ending::Running) return;
    ending_ = ending;
    cancel_.requestStop();
    changed_.notify_all();
}

void FewestSearch::join() {
    if (improver_.joinable()) improver_.join();
    if (prover_.joinable()) prover_.join();
}

bool FewestSearch::wait(std::chrono::milliseconds timeout) {
    std::unique_lock<std::mutex> lock(mutex_);
    auto settled = [&] {
        if (ending_ == Ending::Running) {
            if (options_.stop.stop_requested())
                end(Ending::Stopped);
            else if (options_.deadline.hasExpired())
                end(Ending::Deadline);
            else if (std::chrono::steady_clock::now() - lastImprovement_ >= options_.patience)
                end(Ending::Patience);
        }
        return ending_ != Ending::Running;
    };
    if (!settled()) {
        changed_.wait_for(lock, timeout);
        if (!settled()) return false;
    }
    lock.unlock();
    join();
    return true;
}

void FewestSearch::stop() {
    {
        std::lock_guard<std::mutex> lock(mutex_);
        end(Ending::Stopped);
    }
    join();
}

FewestSearch::Ending FewestSearch::ending() const {
    std::lock_guard<std::mutex> lock(mutex_);
    return ending_;
}

std::optional<PlacingOrder> FewestSearch::best() const {
    std::lock_guard<std::mutex> lock(mutex_);
    return bestOrder_;
}

FewestMeasure FewestSearch::bestMeasure() const {
    std::lock_guard<std::mutex> lock(mutex_);
    return best_;
}

bool FewestSearch::offer(const PlacingOrder& placingOrder) {
    if (!verifyPlacement(volumes_, usable_->limits.weights, containers_, placingOrder)) return false;
    const FewestMeasure measure = fewestMeasure(containers_, placingOrder);
    std::lock_guard<std::mutex> lock(mutex_);
    if (ending_ != Ending::Running || !measure.betterThan(best_)) return false;
    best_ = measure;
    bestOrder_ = placingOrder;
    lastImprovement_ = std::chrono::steady_clock::now();
    if (best_.used <= bound_.load()) end(Ending::Proven);
    changed_.notify_all();
    return true;
}

void FewestSearch::improve() {
    std::mt19937_64 random(options_.seed);
    const SubsetPicker picker(volumes_, containers_, *usable_);
    // Per count: the finder's time for its next try there, and the tries
    // there that failed since the last improvement.
    std::vector<std::chrono::milliseconds> slice(containers_.size() + 1, kFirstSlice);
    std::vector<std::int64_t> failed(containers_.size() + 1, 0);
    const double noLimit = std::numeric_limits<double>::infinity();
    for (std::int64_t round = 0, idle = 0; !cancel_.stopRequested(); ++round) {
        const FewestMeasure best = bestMeasure();
        const std::int32_t bound = bound_.load();
        // In turn: the bound itself, halfway between it and the best (far
        // apart after a first assignment that spreads the loads), one
        // container fewer than the best, and as many as the best on cheaper
        // containers.
        std::optional<std::vector<std::int32_t>> set;
        std::int32_t t = best.used - 1;
        const std::int32_t halfway = bound + (best.used - bound) / 2;
        switch (round % 4) {
            case 0:
                if (bound < best.used - 1) {
                    t = bound;
                    set = picker.pick(t, noLimit, failed[size_t(t)], random);
                    break;
                }
                [[fallthrough]];
            case 1:
                if (bound < halfway && halfway < best.used - 1) {
                    t = halfway;
                    set = picker.pick(t, noLimit, failed[size_t(t)], random);
                    break;
                }
                [[fallthrough]];
            case 2:
                if (const std::optional<PlacingOrder> bestOrder = this->best(); bestOrder && random() % 2)
                    set = picker.dropOne(*bestOrder, random);
                if (!set) set = picker.pick(t, noLimit, failed[size_t(t)], random);
                break;
            default:
                t = best.used;
                set = picker.pick(t, best.usedLimit, failed[size_t(t)], random);
                break;
        }
        if (!set || set->empty()) {
            // Nothing to try four times running: the sets the picker finds
            // cannot beat the best; the end comes from the owner's checks.
            if (++idle >= 4) {
                std::unique_lock<std::mutex> lock(mutex_);
                changed_.wait(lock, [&] {
                    return ending_ != Ending::Running || cancel_.stopRequested() ||
                           !(best_.used == best.used && best_.usedLimit == best.usedLimit);
                });
                idle = 0;
            }
            continue;
        }
        idle = 0;
        FinderOptions finder;
        finder.seed = random();
        finder.containers = *set;
        finder.stop = cancel_.token();
        finder.until = std::chrono::steady_clock::now() + slice[size_t(t)];
        const FinderResult found = findAssignment(volumes_, usable_->limits.weights, containers_, finder);
        if (found.found && offer(found.placingOrder)) {
            std::fill(slice.begin(), slice.end(), kFirstSlice);
            std::fill(failed.begin(), failed.end(), 0);
        } else {
            slice[size_t(t)] = std::min(kLongestSlice, slice[size_t(t)] * 2);
            ++failed[size_t(t)];
        }
    }
}

void FewestSearch::prove() {
    // t containers suffice exactly where, for one of the numbers per kind
    // fleetNumbers gives (fewestbound.h), the exact search finds an
    // assignment over that many containers of each kind (with load limits
    // tightened by volume). Where those numbers are few, every t below the
    // best is decided that way; a refutation of all of them raises the
    // bound. With one kind that is the exact search over t containers; where
    // the tightened load limit times t is the number of loads and t volume
    // limits their total, every container must be exactly full with exactly
    // that many loads, and the exact search fills it as such (countfill.h):
    // Falkenauer's triplets.
    const FewestUsable& u = *usable_;
    if (u.index.empty()) return;
    const std::vector<FleetKind> kinds = fleetKinds(containers_, u);
    if (kinds.size() > kProvenKinds) return;
    auto fleets = [&](std::int32_t t) { return fleetNumbers(kinds, t, kProvenFleets); };
    // The containers of number x, table positions.
    auto positions = [&](const std::vector<std::int32_t>& x) {
        std::vector<std::int32_t> out;
        for (size_t j = 0; j < kinds.size(); ++j)
            for (std::int32_t i = 0; i < x[j]; ++i) out.push_back(kinds[j].members[size_t(i)]);
        return out;
    };
    auto cost = [&](const std::vector<std::int32_t>& x) {
        double sum = 0;
        for (std::int32_t c : positions(x)) sum += containers_[size_t(c)].volumeLimit;
        return sum;
    };
    // The exact search over the containers of number x (0 seconds: no limit).
    auto search = [&](const std::vector<std::int32_t>& x, double seconds) {
        std::vector<ExactContainer> fleet;
        for (size_t j = 0; j < kinds.size(); ++j)
            for (std::int32_t i = 0; i < x[j]; ++i) fleet.push_back(kinds[j].searched);
        ExactOptions exact;
        exact.seed = options_.seed + std::uint64_t(fleet.size());
        exact.priority = options_.priority;
        exact.seconds = seconds;
        return exactSearch(volumes_, u.limits.weights, fleet, cancel_.token(), exact);
    };
    // Its assignment over the whole table.
    auto placed = [&](const std::vector<std::int32_t>& x, const ExactResult& r) {
        const std::vector<std::int32_t> position = positions(x);
        PlacingOrder order(containers_.size());
        for (size_t j = 0; j < r.placingOrder.size(); ++j) order[size_t(position[j])] = r.placingOrder[j];
        return order;
    };
    while (!cancel_.stopRequested()) {
        const std::int32_t t = bound_.load();
        if (t >= bestMeasure().used) return;
        std::optional<std::vector<std::vector<std::int32_t>>> pending = fleets(t);
        if (!pending) return;
        // In rounds, each number still open gets a time that doubles round
        // by round, so that one hard to decide does not keep the others
        // (one of which may be the answer) waiting.
        for (double seconds = kFirstProof; !pending->empty(); seconds *= 2) {
            if (cancel_.stopRequested()) return;
            std::vector<std::vector<std::int32_t>> open;
            for (const std::vector<std::int32_t>& x : *pending) {
                // One number alone has no other to wait.
                const ExactResult r = search(x, pending->size() == 1 ? 0 : seconds);
                if (r.outcome == ExactOutcome::Found) {
                    // t is the bound. The exchanges left out cheaper numbers
                    // of t: a short try at each, cheapest first, so that the
                    // plan kept is on cheap containers where one is found
                    // at once.
                    std::optional<std::vector<std::vector<std::int32_t>>> all =
                        fleetNumbers(kinds, t, kProvenFleets, false);
                    if (all) {
                        std::erase_if(*all, [&](const auto& y) { return !(cost(y) < cost(x)); });
                        std::stable_sort(all->begin(), all->end(),
                                         [&](const auto& a, const auto& b) { return cost(a) < cost(b); });
                        for (const std::vector<std::int32_t>& y : *all) {
                            if (cancel_.stopRequested()) break;
                            const ExactResult cheaper = search(y, kFirstProof);
                            if (cheaper.outcome == ExactOutcome::Found) {
                                offer(placed(y, cheaper));
                                return;
                            }
                        }
                    }
                    offer(placed(x, r));
                    return;
                }
                if (r.outcome != ExactOutcome::Impossible) open.push_back(x);
                if (cancel_.stopRequested()) return;
            }
            *pending = std::move(open);
        }
        std::lock_guard<std::mutex> lock(mutex_);
        bound_.store(std::max(bound_.load(), t + 1));
        if (best_.used <= bound_.load()) end(Ending::Proven);
        changed_.notify_all();
    }
}

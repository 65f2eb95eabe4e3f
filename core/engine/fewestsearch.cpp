#include "core/planning/fewest.h"

#include <sys/resource.h>
#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <limits>
#include <numeric>
#include <random>

#include "core/planning/exactbounds.h"
#include "core/planning/exactsearch.h"
#include "core/planning/fillbar.h"
#include "core/planning/fitfinder.h"

std::atomic<bool> FewestContainersOn{false};

namespace {

// The joint bound's table has (containers chosen) x (loads they can take)
// cells per container; beyond this many steps it covers fewer counts.
constexpr std::int64_t kJointSteps = 30'000'000;

// The finder's first try at a count; doubled after every failure at that
// count, up to the longest, so that the other counts get their turns.
constexpr std::chrono::milliseconds kFirstSlice{10};
constexpr std::chrono::milliseconds kLongestSlice{640};

void lowerThisThreadsPriority() {
    setpriority(PRIO_PROCESS, id_t(gettid()), 19);
}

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

// What the bound, the picker and the prover read of a table, worked out once.
struct FewestUsable {
    ExactLimits limits;               // per container of the table
    std::vector<std::int32_t> index;  // the containers that can take a load at all, table positions
    // Per container of the table: the most volume it can hold, its widened
    // limit or, where less, the volume of as many of the largest loads as
    // it can take.
    std::vector<double> room;
    long double total = 0;  // the loads' volume
    double largest = -INFINITY;

    FewestUsable(const std::vector<double>& volumes, const std::vector<ExactContainer>& containers)
        : limits(exactLimits(volumes, containers)) {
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
        room = limits.widened;
        if (!limits.negative)
            for (size_t c = 0; c < containers.size(); ++c) {
                // A hair above the exact sum, which the program's rounded
                // sums may pass.
                const long double most = prefix[size_t(limits.tightLimit[c])] * (1 + 1e-9L);
                if (most < room[c]) room[c] = double(most);
            }
    }
};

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

namespace {

std::int32_t lowerBoundOf(const std::vector<double>& volumes, const std::vector<ExactContainer>& containers,
                          const FewestUsable& u) {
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

    // Any t of the containers hold no more than t containers that each have
    // the j-th largest volume limit and the largest load limit, or the
    // largest volume limit and the j-th largest load limit: where the exact
    // search's bounds prove that such a fleet takes no assignment, neither
    // do any t real ones. More containers never make a proof, so the first t
    // without one is found by halving.
    std::vector<double> raw;
    std::vector<std::int32_t> loadLimits;
    for (std::int32_t c : u.index) {
        raw.push_back(containers[size_t(c)].volumeLimit);
        loadLimits.push_back(containers[size_t(c)].loadLimit);
    }
    std::sort(raw.begin(), raw.end(), std::greater<double>());
    std::sort(loadLimits.begin(), loadLimits.end(), std::greater<std::int32_t>());
    auto fleetsProve = [&](std::int32_t t) {
        std::vector<ExactContainer> byVolume, byCount;
        for (std::int32_t j = 0; j < t; ++j) {
            byVolume.push_back({raw[size_t(j)], loadLimits[0]});
            byCount.push_back({raw[0], loadLimits[size_t(j)]});
        }
        return exactBoundsProof(volumes, byVolume).has_value() || exactBoundsProof(volumes, byCount).has_value();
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

}  // namespace

std::int32_t fewestLowerBound(const std::vector<double>& volumes, const std::vector<ExactContainer>& containers) {
    return lowerBoundOf(volumes, containers, FewestUsable(volumes, containers));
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

FewestMeasure fewestMeasureOf(const QVector<TContainer>& containers) {
    FewestMeasure m;
    for (const TContainer& box : containers)
        if (box.TotalBlocks > 0) {
            ++m.used;
            m.usedLimit += box.MaxVolume;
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

namespace {

// Sets of containers for the finder to try: t containers that can hold the
// loads' volume and number, and hold the largest load, chosen with as small
// a total volume limit as a few greedy exchanges give.
class SubsetPicker {
public:
    SubsetPicker(const std::vector<double>& volumes, const std::vector<ExactContainer>& containers,
                 const FewestUsable& usable)
        : containers_(containers), u_(usable), n_(std::int64_t(volumes.size())) {}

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
    std::optional<std::vector<std::int32_t>> dropOne(const PlacingOrder& order, std::mt19937_64& random) const {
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
        return room >= u_.total && largest;
    }

    const std::vector<ExactContainer>& containers_;
    const FewestUsable& u_;
    const std::int64_t n_;
};

}  // namespace

FewestSearch::FewestSearch(std::vector<double> volumes, std::vector<ExactContainer> containers, FewestMeasure bar,
                           Options options)
    : volumes_(std::move(volumes)), containers_(std::move(containers)), options_(options), best_(bar) {}

FewestSearch::~FewestSearch() {
    stop();
}

void FewestSearch::start() {
    usable_ = std::make_unique<const FewestUsable>(volumes_, containers_);
    bound_.store(lowerBoundOf(volumes_, containers_, *usable_));
    std::lock_guard<std::mutex> lock(mutex_);
    lastImprovement_ = std::chrono::steady_clock::now();
    if (best_.used <= bound_.load()) {
        end(Ending::Proven);
        return;
    }
    improver_ = std::thread([this] { improve(); });
    if (options_.solver) prover_ = std::thread([this] { prove(); });
}

void FewestSearch::end(Ending ending) {
    if (ending_ != Ending::Running) return;
    ending_ = ending;
    cancel_.store(true);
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
            if (options_.stopFlag && options_.stopFlag->load())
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
    if (!verifyPlacement(volumes_, containers_, placingOrder)) return false;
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
    if (options_.lowPriority) lowerThisThreadsPriority();
    std::mt19937_64 random(options_.seed);
    const SubsetPicker picker(volumes_, containers_, *usable_);
    // Per count: the finder's time for its next try there, and the tries
    // there that failed since the last improvement.
    std::vector<std::chrono::milliseconds> slice(containers_.size() + 1, kFirstSlice);
    std::vector<std::int64_t> failed(containers_.size() + 1, 0);
    const double noLimit = std::numeric_limits<double>::infinity();
    for (std::int64_t round = 0, idle = 0; !cancel_.load(); ++round) {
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
                changed_.wait(lock, [&] { return ending_ != Ending::Running || !(best_.used == best.used &&
                                                                                  best_.usedLimit == best.usedLimit); });
                idle = 0;
            }
            continue;
        }
        idle = 0;
        FinderOptions finder;
        finder.seed = random();
        finder.containers = *set;
        finder.stopFlags = {&cancel_};
        if (options_.stopFlag) finder.stopFlags.push_back(options_.stopFlag);
        finder.until = std::chrono::steady_clock::now() + slice[size_t(t)];
        const FinderResult found = findAssignment(volumes_, containers_, finder);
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
    // Only where every container that can take a load is alike: then any t
    // of them stand for all sets of t, and the exact search over t decides
    // whether t suffice.
    const FewestUsable& u = *usable_;
    if (u.index.empty()) return;
    const ExactContainer kind = containers_[size_t(u.index[0])];
    for (std::int32_t c : u.index)
        if (containers_[size_t(c)].volumeLimit != kind.volumeLimit ||
            containers_[size_t(c)].loadLimit != kind.loadLimit)
            return;
    if (options_.lowPriority) lowerThisThreadsPriority();
    while (!cancel_.load()) {
        const std::int32_t t = bound_.load();
        if (t >= bestMeasure().used) return;
        ExactOptions exact;
        exact.seed = options_.seed + std::uint64_t(t);
        exact.lowPriority = options_.lowPriority;
        const ExactResult r = exactSearch(volumes_, std::vector<ExactContainer>(size_t(t), kind), &cancel_, exact);
        if (r.outcome == ExactOutcome::Found) {
            PlacingOrder order(containers_.size());
            for (size_t j = 0; j < r.placingOrder.size(); ++j) order[size_t(u.index[j])] = r.placingOrder[j];
            offer(order);
            return;  // t is the bound: the best has reached it
        }
        if (r.outcome != ExactOutcome::Impossible) return;
        std::lock_guard<std::mutex> lock(mutex_);
        bound_.store(std::max(bound_.load(), t + 1));
        if (best_.used <= bound_.load()) end(Ending::Proven);
        changed_.notify_all();
    }
}

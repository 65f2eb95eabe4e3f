/*
 * Runs the allocation search's attempts on several searcher threads, each Slot pairing a Source
 * view of the tables, a SearchSampler with its own derived seed, and a thread. publish() swaps in
 * a new copy under a mutex and bumps a version that each Source checks without locking. Every
 * attempt takes a ticket from a shared counter. The first complete attempt, an error or a stop
 * ends every searcher; running_ counts the searchers still going and the last one to end wakes the
 * waiters. outcome() joins the threads and picks the attempt that a one-by-one search in ticket
 * order would have ended at.
 */
#include "core/engine/searchpool.h"

#include <limits>

#include "core/engine/searchsampler.h"

// A searcher's view of the published tables.
class SearchPool::Source : public TableSource {
public:
    // Takes the tables at once, so a searcher has a copy before its first refresh.
    explicit Source(SearchPool& pool) : pool_(pool) { take(); }

    void refresh() override {
        if (pool_.version_.load(std::memory_order_acquire) != version_) take();
    }

private:
    void take() {
        std::lock_guard lock(pool_.tablesMutex_);
        s1_ = pool_.loads_;
        s2_ = pool_.containers_;
        // published_ is read under the same lock as the copy, so the version always names exactly
        // these tables.
        version_ = pool_.published_;
    }

    SearchPool& pool_;
};

struct SearchPool::Slot {
    // source is declared before sampler, so it exists when the sampler is given a reference to it.
    Slot(SearchPool& pool, std::uint64_t seed) : source(pool), sampler(source, pool.fs_, seed) {}

    Source source;
    SearchSampler sampler;
    std::jthread thread;
    // Written by the searcher, read after it ended.
    std::int64_t lastTicket = -1;  // the searcher's last finished attempt
    bool lastComplete = false;
    std::int64_t finished = 0;
    std::int64_t errorTicket = -1;
    std::exception_ptr error;
};

int SearchPool::defaultSearchers() {
    const unsigned n = std::thread::hardware_concurrency();
    // hardware_concurrency() gives 0 when the count is unknown; one searcher is used then.
    return n > 0 ? int(n) : 1;
}

SearchPool::SearchPool(std::int32_t L, std::int32_t C, const GridCells& loads, const GridCells& containers,
                       const plat::FormatSettings& fs, std::uint64_t seed, Options options)
    : L_(L),
      C_(C),
      fs_(fs),
      seed_(seed),
      options_(options),
      loads_(loads),
      containers_(containers),
      stop_(options_.stop) {
    // Searcher i is seeded with derive(seed_, i), so the same seed and searcher count give the
    // same sequences.
    const int n = options_.searchers > 0 ? options_.searchers : defaultSearchers();
    for (int i = 0; i < n; ++i)
        slots_.push_back(std::make_unique<Slot>(*this, SearchRandom::derive(seed_, std::uint64_t(i))));
}

SearchPool::~SearchPool() {
    stop();
}

void SearchPool::start() {
    if (started_) return;
    started_ = true;
    {
        std::lock_guard lock(endMutex_);
        // Set before any thread starts, so a searcher that ends at once cannot bring the count to
        // zero early.
        running_ = int(slots_.size());
    }
    std::exception_ptr failure;
    int startedThreads = 0;
    for (auto& slot : slots_) {
        Slot* s = slot.get();
        try {
            s->thread = engine::startThread(options_.priority, [this, s](std::stop_token) { run(*s); });
            ++startedThreads;
        } catch (...) {
            // No thread: this searcher counts as ended at once.
            failure = std::current_exception();
            // Keeps running_ consistent, so wait() still ends when some threads failed to start.
            searcherEnded();
        }
    }
    // Without a single searcher the search would end at once with nothing.
    if (startedThreads == 0 && failure) std::rethrow_exception(failure);
}

void SearchPool::publish(const GridCells& loads, const GridCells& containers) {
    std::lock_guard lock(tablesMutex_);
    loads_ = loads;
    containers_ = containers;
    // The release store pairs with the acquire load in Source::refresh, so a searcher that sees
    // the new version finds the new copy under the lock.
    version_.store(++published_, std::memory_order_release);
}

void SearchPool::stop() {
    stop_.requestStop();
}

void SearchPool::release() {
    {
        std::lock_guard lock(holdMutex_);
        released_ = true;
    }
    holdEnded_.notify_all();
}

bool SearchPool::holdOn() {
    std::unique_lock lock(holdMutex_);
    if (!released_) {
        held_.store(true, std::memory_order_release);
        if (options_.wakeup) options_.wakeup->notify();
        // Ends on release() or on the pool's stop; the predicate covers a release() that came
        // before the wait.
        holdEnded_.wait(lock, stop_.token(), [this] { return released_; });
        held_.store(false, std::memory_order_release);
    }
    return !stopping();
}

bool SearchPool::stopping() const {
    return stop_.stopRequested();
}

void SearchPool::searcherEnded() {
    bool last;
    {
        std::lock_guard lock(endMutex_);
        // Only the last decrement notifies; the wakeup is signalled outside the lock.
        last = --running_ == 0;
        if (last) ended_.notify_all();
    }
    if (last && options_.wakeup) options_.wakeup->notify();
}

bool SearchPool::wait(std::chrono::milliseconds timeout) {
    std::unique_lock lock(endMutex_);
    return ended_.wait_for(lock, timeout, [this] { return running_ == 0; });
}

void SearchPool::wait() {
    std::unique_lock lock(endMutex_);
    ended_.wait(lock, [this] { return running_ == 0; });
}

bool SearchPool::finished() const {
    std::lock_guard lock(endMutex_);
    return running_ == 0;
}

void SearchPool::run(Slot& slot) {
    while (!stopping()) {
        // Numbered when it starts: the one-by-one order the result follows.
        const std::int64_t ticket = nextTicket_.fetch_add(1, std::memory_order_relaxed);
        // Ticket 0 tells the owner that attempts have begun, and so that one can be listed.
        if (ticket == 0 && options_.wakeup) options_.wakeup->notify();
        // With holdAt 1000, tickets 0..999 run freely and ticket 1000 waits before its attempt; a
        // stop during the wait ends the searcher without running it.
        if (options_.holdAt > 0 && ticket == options_.holdAt && !holdOn()) break;
        bool complete = false;
        try {
            complete = slot.sampler.attempt(L_, C_);
        } catch (...) {
            slot.error = std::current_exception();
            slot.errorTicket = ticket;
            // Stops the other searchers; their running attempts still finish and count.
            stop_.requestStop();
            break;
        }
        slot.lastTicket = ticket;
        slot.lastComplete = complete;
        ++slot.finished;
        if (complete) {
            stop_.requestStop();
            break;
        }
    }
    searcherEnded();
}

SearchOutcome SearchPool::outcome() {
    // The slots' fields are written by their threads, so they are read only after every thread has
    // been joined.
    wait();
    for (auto& slot : slots_)
        if (slot->thread.joinable()) slot->thread.join();

    constexpr std::int64_t none = std::numeric_limits<std::int64_t>::max();
    SearchOutcome out;
    std::int64_t firstSuccess = none, firstError = none, last = -1;
    Slot* success = nullptr;
    Slot* error = nullptr;
    Slot* latest = nullptr;
    for (auto& slot : slots_) {
        out.attempts += slot->finished;
        // A searcher breaks right after a complete attempt, so lastComplete refers to its final
        // ticket; the smallest such ticket wins.
        if (slot->lastComplete && slot->lastTicket < firstSuccess) {
            firstSuccess = slot->lastTicket;
            success = slot.get();
        }
        if (slot->error && slot->errorTicket < firstError) {
            firstError = slot->errorTicket;
            error = slot.get();
        }
        if (slot->lastTicket > last) {
            last = slot->lastTicket;
            latest = slot.get();
        }
    }
    // One by one, the search would have ended at the first of these.
    if (error && firstError < firstSuccess) std::rethrow_exception(error->error);
    // Without a success, the attempt with the highest ticket; if no attempt finished, the outcome
    // stays empty and incomplete.
    Slot* listed = success ? success : latest;
    if (listed) {
        out.complete = listed->lastComplete;
        out.containers = listed->sampler.containers();
        out.placedOrder = listed->sampler.placedOrder();
    }
    return out;
}

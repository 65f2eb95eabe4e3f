#pragma once
#include <QVector>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <exception>
#include <memory>
#include <mutex>
#include <stop_token>
#include <thread>
#include <vector>

#include "core/engine/attempt.h"
#include "core/engine/threads.h"
#include "core/platform/numconv.h"
#include "core/tables/gridcells.h"

class SearchSampler;

// Attempts of the allocation search on several searcher threads at once.
//
// Every searcher runs SearchSampler attempts with its own generator, all of
// them reading one immutable copy of the tables; publish() replaces that copy
// and each searcher takes the new one at the moments an edit must be seen
// (start of an attempt, fit test). Attempts are numbered in the order they
// start, and the pool ends like the one-by-one search would with attempts in
// that order: with the first complete attempt, or, after a stop, with the
// last attempt; the first error ends it too. A stop takes effect at the end
// of the running attempts.
//
// The searchers are plain threads (in the background by default); they never
// touch Qt objects other than the table copies, so the owner may wait for
// them on any thread.
class SearchPool {
public:
    struct Options {
        int searchers = 0;  // 0: one per core
        engine::ThreadPriority priority = engine::ThreadPriority::Background;
        std::stop_token stop{};  // looked at before each attempt, as stop()
        // Notified when the first attempt begins, when a searcher holds and
        // when every searcher has ended.
        engine::Wakeup* wakeup = nullptr;
        // Attempt number holdAt (from 0) waits, before it begins, until
        // release() or a stop; 0: never. With one searcher this is a fixed
        // point in its sequence, whatever the timing: a repeatable run lets
        // the exact search have its say there.
        std::int64_t holdAt = 0;
    };

    SearchPool(std::int32_t L, std::int32_t C, const GridCells& loads, const GridCells& containers,
               const plat::FormatSettings& fs, std::uint64_t seed, Options options);
    SearchPool(std::int32_t L, std::int32_t C, const GridCells& loads, const GridCells& containers,
               const plat::FormatSettings& fs, std::uint64_t seed)
        : SearchPool(L, C, loads, containers, fs, seed, Options{}) {}
    ~SearchPool();  // stops and waits for the searchers
    SearchPool(const SearchPool&) = delete;
    SearchPool& operator=(const SearchPool&) = delete;

    static int defaultSearchers();
    int searchers() const { return int(slots_.size()); }

    // Starts the searchers (once). Raises std::system_error when not one
    // thread could be started.
    void start();
    // A new copy of the tables for the attempts from now on.
    void publish(const GridCells& loads, const GridCells& containers);
    // No new attempts; the running ones end.
    void stop();
    // Lets a searcher waiting at holdAt go on.
    void release();
    // True while a searcher waits at holdAt.
    bool held() const { return held_.load(std::memory_order_acquire); }
    // Waits until every searcher has ended; false when the time ran out first.
    bool wait(std::chrono::milliseconds timeout);
    void wait();
    bool finished() const;

    // Attempts started so far (a progress figure; any thread).
    std::int64_t attemptsStarted() const { return nextTicket_.load(std::memory_order_relaxed); }

    // Waits for the end, then gives the attempt to list. Raises the error
    // that ended the search (a container limit that does not convert).
    SearchOutcome outcome();

private:
    struct Slot;
    class Source;
    void run(Slot& slot);
    bool stopping() const;
    void searcherEnded();
    // At holdAt: waits until release() or a stop; false when stopped.
    bool holdOn();

    const std::int32_t L_, C_;
    const plat::FormatSettings fs_;
    const std::uint64_t seed_;
    const Options options_;

    // The published copy, replaced under the mutex; version_ tells searchers
    // without locking whether to take it again.
    mutable std::mutex tablesMutex_;
    GridCells loads_, containers_;
    quint64 published_ = 1;
    std::atomic<quint64> version_{1};

    // Written at every attempt's start: kept off the cache line the
    // searchers read at every fit test.
    alignas(64) std::atomic<std::int64_t> nextTicket_{0};
    // No new attempts: stop(), the owner's stop, a complete attempt or an error.
    alignas(64) engine::LinkedStop stop_;
    bool started_ = false;

    std::mutex holdMutex_;
    std::condition_variable_any holdEnded_;
    bool released_ = false;  // under holdMutex_
    std::atomic<bool> held_{false};

    mutable std::mutex endMutex_;
    std::condition_variable ended_;
    int running_ = 0;

    // Last, so that the searchers are joined before anything they use goes.
    std::vector<std::unique_ptr<Slot>> slots_;
};

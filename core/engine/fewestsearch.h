#pragma once
#include <QDeadlineTimer>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <memory>
#include <mutex>
#include <optional>
#include <stop_token>
#include <vector>

#include "core/engine/fewestbound.h"
#include "core/engine/placement.h"
#include "core/engine/threads.h"

// The search. Given a table and the measure of an assignment already found
// (the bar to beat), it looks for better ones on a thread of its own: the
// finder (fitfinder.h) on chosen sets of fewer, or cheaper, containers. On a
// second thread, where every container that can take a load has the same
// two limits, the exact search proves or refutes the bound itself, count by
// count, and raises it on every refutation (the general solver where the
// table is small enough for it).
//
// It ends when the best count equals the lower bound (proven), when
// `patience` has passed since the last improvement (or since the start),
// when the owner's stop is requested or stop() is called, or at the
// deadline; the owner calls wait() regularly, which looks at the last three
// (a stop wakes it at once). Every assignment it keeps has passed
// verifyPlacement.
class FewestSearch {
public:
    struct Options {
        std::uint64_t seed = 1;
        // Background: both threads yield to the window.
        engine::ThreadPriority priority = engine::ThreadPriority::Normal;
        std::chrono::milliseconds patience{5000};
        std::stop_token stop{};
        QDeadlineTimer deadline{QDeadlineTimer::Forever};
        // The exact search's proofs on tables of one container kind (off
        // where the user switched the exact search off).
        bool solver = true;
        // The loads' weights (see Weights): every assignment then keeps the
        // containers' weight limits too.
        Weights weights{};
    };

    enum class Ending { Running, Proven, Patience, Stopped, Deadline };

    // bar: the measure of the assignment the caller has; the search keeps
    // only assignments better than it.
    FewestSearch(std::vector<double> volumes, std::vector<ExactContainer> containers, FewestMeasure bar,
                 Options options);
    ~FewestSearch();  // stops and waits for both threads
    FewestSearch(const FewestSearch&) = delete;
    FewestSearch& operator=(const FewestSearch&) = delete;

    void start();
    // Waits up to timeout; true once the search has ended.
    bool wait(std::chrono::milliseconds timeout);
    // Ends the search (Stopped) and waits for its threads.
    void stop();

    // After the end: how it ended, the lower bound and the best assignment
    // found, if it beat the bar (every container of the table, unused ones
    // empty, each in an order that passes the program's fit test).
    Ending ending() const;
    std::int32_t lowerBound() const { return bound_.load(); }
    std::optional<PlacingOrder> best() const;
    // The measure of the best assignment: the bar until one beats it.
    FewestMeasure bestMeasure() const;

private:
    void improve();
    void prove();
    // Keeps placingOrder when it beats the best; true when it did.
    bool offer(const PlacingOrder& placingOrder);
    void end(Ending ending);  // under mutex_
    void join();
    // Wakes wait() when the owner's stop is requested.
    struct WakeOnStop {
        FewestSearch* search;
        void operator()() const;
    };

    const std::vector<double> volumes_;
    const std::vector<ExactContainer> containers_;
    // The table worked out once by start(), read by both threads.
    std::unique_ptr<const FewestUsable> usable_;
    const Options options_;
    std::atomic<std::int32_t> bound_{0};
    // Ends both threads: the owner's stop or the search's own end.
    engine::LinkedStop cancel_;

    mutable std::mutex mutex_;
    std::condition_variable changed_;
    FewestMeasure best_;
    std::optional<PlacingOrder> bestOrder_;
    std::chrono::steady_clock::time_point lastImprovement_;
    Ending ending_ = Ending::Running;

    std::stop_callback<WakeOnStop> wakeOnStop_;
    std::jthread improver_, prover_;
};

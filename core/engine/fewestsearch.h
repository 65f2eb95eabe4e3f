#pragma once
#include <QDeadlineTimer>
#include <QString>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <thread>
#include <vector>

#include "core/planning/placement.h"
#include "core/planning/searchkernel.h"

// Fewest containers: an assignment of every load within both limits that
// uses as few containers as possible (a container is used when it holds at
// least one load), and among those the one whose used containers have the
// smaller total volume limit; beside it a lower bound on the count, so the
// user learns when the count is the fewest possible.

// The Help menu's switch, stored as [Settings] FewestContainers. Written by
// the window, read when a calculation starts; off, a calculation is exactly
// one without it.
extern std::atomic<bool> FewestContainersOn;

// English user-interface texts (passed through Translate where shown).
inline constexpr const char* FewestContainersMenuText = "Fewest Containers";
inline constexpr const char* FewestProvenStatusText = "Success: %s of %s containers used (fewest possible)";
inline constexpr const char* FewestBoundStatusText = "Success: %s of %s containers used (at least %s needed)";

// The fewest containers any assignment can use, shown without a search:
// from volume (the containers holding most must hold the total; a
// container holds no more than its volume limit, nor more than as many of
// the largest loads as it can take), from the load limits (tightened by
// volume), from both together on one set of
// containers, and from the exact search's bounds over the largest
// containers. Sound against the program's arithmetic (it works on the
// widened limits the exact search's bounds use). Volumes and limits must be
// finite; with no load it is 0. A table with no assignment at all gets a
// bound above the number of containers.
std::int32_t fewestLowerBound(const std::vector<double>& volumes, const std::vector<ExactContainer>& containers);

// Containers used by an assignment and their total volume limit.
struct FewestMeasure {
    std::int32_t used = 0;
    double usedLimit = 0;
    // Fewer containers, or as many with a smaller total volume limit.
    bool betterThan(const FewestMeasure& other) const {
        return used < other.used || (used == other.used && usedLimit < other.usedLimit);
    }
};
FewestMeasure fewestMeasure(const std::vector<ExactContainer>& containers, const PlacingOrder& placingOrder);
// The same of a listed attempt.
FewestMeasure fewestMeasureOf(const QVector<TContainer>& containers);

struct FewestUsable;  // fewest.cpp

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
// when the stop flag is set or stop() is called, or at the deadline; the
// owner calls wait() regularly, which looks at the last three. Every
// assignment it keeps has passed verifyPlacement.
class FewestSearch {
public:
    struct Options {
        std::uint64_t seed = 1;
        bool lowPriority = false;  // both threads at the lowest priority (the window)
        std::chrono::milliseconds patience{5000};
        const std::atomic<bool>* stopFlag = nullptr;
        QDeadlineTimer deadline{QDeadlineTimer::Forever};
        // The exact search's proofs on tables of one container kind (off
        // where the user switched the exact search off).
        bool solver = true;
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

    const std::vector<double> volumes_;
    const std::vector<ExactContainer> containers_;
    // The table worked out once by start(), read by both threads.
    std::unique_ptr<const FewestUsable> usable_;
    const Options options_;
    std::atomic<std::int32_t> bound_{0};
    std::atomic<bool> cancel_{false};

    mutable std::mutex mutex_;
    std::condition_variable changed_;
    FewestMeasure best_;
    std::optional<PlacingOrder> bestOrder_;
    std::chrono::steady_clock::time_point lastImprovement_;
    Ending ending_ = Ending::Running;

    std::thread improver_, prover_;
};

// The status line of a listed assignment with the switch on:
// FewestProvenStatusText or FewestBoundStatusText, through translate, filled
// with the containers used, the containers listed and the bound.
QString fewestStatusText(std::int32_t used, std::int32_t listed, std::int32_t bound,
                         const std::function<QString(const QString&)>& translate);

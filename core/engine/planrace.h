#pragma once
#include <QDeadlineTimer>
#include <QElapsedTimer>
#include <QString>
#include <chrono>
#include <cstdint>
#include <functional>
#include <stop_token>

#include "core/engine/exactrace.h"
#include "core/engine/searchpool.h"
#include "core/engine/threads.h"
#include "core/platform/numconv.h"
#include "core/tables/gridcells.h"

// One calculation: the random attempts on the searcher threads against the
// exact search, which joins them when they have not succeeded within its
// delay. The window's calculator and loadrix-plan both run it.
//
// The owner looks at it from its own loop, between waits for the attempts,
// and may hand it a newer copy of the tables in between. Once the attempts
// have ended, finish() tells which decided, in this order of preference: a
// complete attempt, the exact search's assignment, its proof that none
// exists, and otherwise the owner's stop or the deadline.
class PlanRace {
public:
    struct Options {
        int searchers = 0;  // 0: one per core
        // Background: every thread of the race yields to the owner's window.
        engine::ThreadPriority priority = engine::ThreadPriority::Background;
        // Once requested: no new attempts, and the exact search is cancelled
        // for good.
        std::stop_token stop{};
        bool exact = true;  // the exact search joins at all
        // Before the exact search's finder joins, counted from the race's
        // creation (its bounds answer at once; 0 in loadrix-plan).
        std::chrono::milliseconds exactDelay{250};
        ExactOptions exactOptions{};
        // The exact search's bounds run before the attempts start, and a
        // proof from them ends the race with no attempt at all (for owners
        // that list nothing after a proof, as loadrix-plan). Otherwise they
        // run beside the first attempts, and the last attempt is listed.
        bool boundsFirst = false;
        // Once it has expired, a poll stops the attempts, and an answer of the
        // exact search not seen before then no longer counts.
        QDeadlineTimer deadline{QDeadlineTimer::Forever};
        // For a run that repeats itself (one searcher, a given seed): the
        // exact search's assignment counts only after this many attempts
        // without success, which then wait for the exact search's answer;
        // so which one decides never depends on timing. 0: the first to
        // answer decides.
        std::int64_t attemptsFirst = 0;
    };

    enum class Decider {
        CompleteAttempt,  // an attempt placed every load
        ExactFound,       // the exact search's assignment
        ExactImpossible,  // the exact search's proof; the last attempt is listed
        Stopped,          // the owner's stop; the last attempt is listed
        Deadline,         // the deadline passed; the last attempt is listed
    };

    struct Outcome {
        Decider decider = Decider::Stopped;
        // What to list; its attempts are those of the searchers in every case.
        SearchOutcome listing;
        // From start() until the attempts had ended.
        std::int64_t searchNanoseconds = 0;
    };

    // Takes the first copy of the tables for both searches.
    PlanRace(std::int32_t L, std::int32_t C, const GridCells& loads, const GridCells& containers,
             const plat::FormatSettings& fs, std::uint64_t seed, Options options);
    ~PlanRace();  // cancels the exact search, stops the attempts and waits for both
    PlanRace(const PlanRace&) = delete;
    PlanRace& operator=(const PlanRace&) = delete;

    // Starts the attempts. Raises std::system_error when not one searcher
    // thread could be started.
    void start();
    // Waits up to `timeout` for the attempts; true once they have ended.
    // Returns false early when the exact search has an answer to look at
    // (both wake the wait at once).
    bool waitForAttempts(std::chrono::milliseconds timeout);
    // One look after a wait: stops the attempts once the deadline has passed
    // or the exact search has decided over the latest tables; starts the
    // exact search over newer tables.
    void poll();
    // A newer copy of the tables for both searches; the exact search's answer
    // over an older one no longer counts.
    void setTables(const GridCells& loads, const GridCells& containers);

    // Attempts started so far (a progress figure).
    std::int64_t attemptsStarted() const { return pool_.attemptsStarted(); }

    // Waits for the attempts, cancels the exact search and tells the outcome.
    // Raises the error that ended the attempts (a container limit that does
    // not convert).
    Outcome finish();
    // After finish() gave ExactImpossible: the proof's one-sentence reason,
    // its texts passed through `translate` (none: as written). Empty after
    // any other outcome.
    QString reason(const std::function<QString(const QString&)>& translate = {}) const;

private:
    static ExactOptions exactOptionsFor(const Options& options, std::uint64_t seed);
    // Takes the exact search's answer, if any, and stops the attempts for it.
    void lookAtExact();

    bool stopRequested() const { return stop_.stop_requested(); }

    const std::stop_token stop_;
    const QDeadlineTimer deadline_;
    const bool boundsFirst_;
    // What the waits wait on: the attempts' start and end, the exact search's answer.
    engine::Wakeup wakeup_;
    // Declared in this order so the exact search is cancelled before the
    // attempts are waited for.
    SearchPool pool_;
    ExactRace exact_;
    QElapsedTimer searchTime_;
    bool deadlinePassed_ = false;
    bool stopPending_ = false;  // the exact search decided before the first attempt began
    const bool attemptsFirst_;
    bool foundPending_ = false;  // the exact search's assignment waits for the attempts first
    bool proved_ = false;        // finish() gave ExactImpossible
};

#pragma once
#include <QString>
#include <atomic>
#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <stop_token>

#include "core/engine/attempt.h"
#include "core/engine/exactsearch.h"
#include "core/engine/exacttables.h"
#include "core/engine/threads.h"
#include "core/platform/numconv.h"
#include "core/tables/gridcells.h"

// The exact search beside the random attempts of one calculation.
//
// The exact search runs on a thread of its own over the calculation's copy of
// the tables. Its bounds answer at once; its finder and solver join only
// after a delay, since the random attempts solve loose tables at once and
// should keep the machine to themselves meanwhile. Whichever ends first
// decides: PlanRace (planrace.h) stops the attempts once the exact search has
// found an assignment or shown that none exists, and gives the answer. Neither
// touches a window; the race's owner looks at it from its own loop.
class ExactRace {
public:
    struct Options {
        bool enabled = true;
        // Before the finder joins, counted from the race's creation; the
        // bounds do not wait.
        std::chrono::milliseconds delay{250};
        // Once a stop is requested, the race cancels itself for good (the
        // calculation's STOP).
        std::stop_token stop{};
        ExactOptions exact;
        // Notified when a search has ended and poll() would look at its answer.
        engine::Wakeup* answered = nullptr;
    };

    ExactRace(std::int32_t L, std::int32_t C, const plat::FormatSettings& fs, Options options);
    ~ExactRace();  // cancels and waits for the search
    ExactRace(const ExactRace&) = delete;
    ExactRace& operator=(const ExactRace&) = delete;

    // The tables to search. A newer copy cancels the search over the older
    // one, whose answer then no longer counts, and searches the new one.
    void setTables(const GridCells& loads, const GridCells& containers);

    // Call regularly: starts the search over the latest tables, and gives
    // the decisive answer (Found or Impossible) over them once there is one,
    // null until then. Cancelled and Unknown never decide.
    const ExactResult* poll();
    // Like poll(), but starts nothing: takes an answer the running search
    // has already given.
    const ExactResult* collect();
    // True when the running search has ended and poll() would look at its
    // answer (any thread that owns the race).
    bool answered() const;
    // True while a search runs.
    bool running() const { return current_ != nullptr; }
    // The decisive answer, if poll() has seen one.
    const ExactResult* decided() const;

    // Runs the bounds over the latest tables on the caller's thread
    // (microseconds); a proof from them decides at once. True when it did.
    bool proveByBounds();

    // Ends the search for good and waits for its thread; a decided answer stays.
    void cancel();

    // The decided answer in the calculator's terms (see exactListing and
    // exactReasonOf); only after decided() gave Found / Impossible.
    SearchOutcome listing() const;
    QString reasonText(const std::function<QString(const QString&)>& translate) const;

    // Searches started and searches in their solver stage, over all races
    // of the program (tests and benchmarks watch them).
    static std::int64_t runsStarted();
    static int solvingRuns();

private:
    struct Run;
    void launch();
    void endCurrent();

    const std::int32_t L_, C_;
    const plat::FormatSettings fs_;
    const Options options_;
    const std::chrono::steady_clock::time_point created_;
    bool cancelled_ = false;

    // The tables to search next, taken by the next launch.
    std::optional<ExactTables> pendingTables_;
    GridCells pendingLoads_;
    bool pending_ = false;

    std::unique_ptr<Run> current_;
    std::unique_ptr<Run> decided_;
};

#pragma once
#include <QString>
#include <atomic>
#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

#include "core/planning/exactsearch.h"
#include "core/planning/gridcells.h"
#include "core/planning/searchpool.h"
#include "core/platform/numconv.h"

// The exact search beside the random attempts of one calculation.
//
// The exact search runs on a thread of its own over the calculation's copy of
// the tables. Its bounds answer at once; its finder and solver join only
// after a delay, since the random attempts solve loose tables at once and
// should keep the machine to themselves meanwhile. Whichever ends first
// decides: PlanRace (planrace.h) stops the attempts once the exact search has
// found an assignment or shown that none exists, and gives the answer. Neither
// touches a window; the race's owner polls from its own loop.

// The Help menu's switch: calculations started while it is off run the
// random attempts alone, exactly as without the exact search. Written by the
// window, read when a calculation starts.
extern std::atomic<bool> ExactSearchOn;

// The tables as numbers, the way the random attempts read them: a load's
// volume that does not convert counts as 0, container limits are converted
// strictly.
struct ExactTables {
    std::vector<double> volumes;             // loads 1..L in table order
    std::vector<ExactContainer> containers;  // containers 1..C in table order
};

// Null when a container limit does not convert or a load limit is negative:
// the random attempts report that error themselves, and the exact search has
// nothing sound to work on.
std::optional<ExactTables> exactTablesOf(std::int32_t L, std::int32_t C, const GridCells& loads,
                                         const GridCells& containers, const plat::FormatSettings& fs);

// A found assignment as the calculator lists a complete attempt: every
// container of the table with its loads in placing order, names read from
// `loads` (the copy the search ran on), totals summed as the program sums
// them, and the load numbers (1-based) container by container.
SearchOutcome exactListing(const ExactResult& result, const ExactTables& tables, const GridCells& loads);
// The same of a verified assignment in placing order (fewest containers).
SearchOutcome exactListing(const PlacingOrder& placingOrder, const ExactTables& tables, const GridCells& loads);

// The one-sentence reason of an Impossible result, translated; the load it
// names is read from `loads`.
QString exactReasonOf(const ExactResult& result, const GridCells& loads, const plat::FormatSettings& fs,
                      const std::function<QString(const QString&)>& translate);

class ExactRace {
public:
    struct Options {
        bool enabled = true;
        // Before the finder joins, counted from the race's creation; the
        // bounds do not wait.
        std::chrono::milliseconds delay{250};
        // Once set, the race cancels itself for good (the calculation's STOP).
        const std::atomic<bool>* stopFlag = nullptr;
        ExactOptions exact;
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

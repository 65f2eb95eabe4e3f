#pragma once
#include <QDeadlineTimer>
#include <QString>
#include <QStringList>
#include <chrono>
#include <cstdint>
#include <functional>
#include <optional>
#include <stop_token>

#include "core/engine/attempt.h"
#include "core/engine/threads.h"
#include "core/platform/numconv.h"
#include "core/platform/rtlerror.h"
#include "core/tables/gridcells.h"

// The planner: one calculation from the two tables to its outcome, the same
// for the window and for loadrix-plan. In this order: the four checks before
// a search, the container limits the search must read, the race of the random
// attempts against the exact search, and, with Fewest Containers, the search
// for fewer containers and its lower bound. It runs on the caller's thread
// until it has an outcome or a stop is requested, and touches no window.

namespace planning {

// In a repeatable calculation, the attempts that come before the exact
// search's assignment: well over what loose tables need (the sample: about
// 40), a fraction of a second on the largest tables.
inline constexpr std::int64_t kRepeatableAttemptsFirst = 1000;

// How a calculation ended.
enum class PlanStatus {
    Success,     // the listing places every load
    Stopped,     // a stop came first; the last attempt is listed
    NoneInTime,  // the deadline passed first; the last attempt is listed
    Refused,     // a check before the search failed (refusal says which)
    Impossible,  // the exact search proved that no assignment exists (reason says why)
};

struct PlanOptions {
    std::uint64_t seed = 1;         // the same seed, the same search (given one searcher)
    bool exactSearch = true;        // the exact search beside the random attempts
    bool fewestContainers = false;  // then as few containers as possible, with a lower bound
    // The lower bound of a found plan even without Fewest Containers (a
    // figure loadrix-plan writes).
    bool lowerBound = false;
    QDeadlineTimer deadline{QDeadlineTimer::Forever};

    // How the search shares the machine: the window's defaults; loadrix-plan
    // runs in the foreground, its bounds before the attempts, the exact
    // search without delay.
    int searchers = 0;  // 0: one per core
    // The same outcome for the same seed, whatever the timing: one searcher,
    // whose first kRepeatableAttemptsFirst attempts come before the exact
    // search's assignment (its proofs still end the search at once).
    bool repeatable = false;
    engine::ThreadPriority priority = engine::ThreadPriority::Background;
    std::chrono::milliseconds exactDelay{250};
    bool boundsFirst = false;
    // Between two looks at the search: progress, newer tables, the deadline.
    std::chrono::milliseconds pollInterval{10};

    // The reason's texts pass through this (none: English as written).
    std::function<QString(const QString&)> translate;
};

struct PlanOutcome {
    PlanStatus status = PlanStatus::Stopped;
    QString refusal;          // Refused: the English text of the check that failed, a format
    QStringList refusalArgs;  // filled in order into its "%s" (see formatArgs)
    QString reason;           // Impossible: the one-sentence reason, translated
    // The plan (Success), else the last attempt: the containers 1..count of
    // the table the search began with.
    SearchOutcome listing;
    std::int32_t containerCount = 0;
    // The fewest containers any plan needs, where it was worked out.
    std::optional<std::int32_t> bound;
    bool fewestContainers = false;       // the search for fewest containers was asked for
    std::int64_t attempts = 0;           // random attempts made
    std::int64_t searchNanoseconds = 0;  // from the start of the attempts to their end
};

// What the planner reports while it runs, and where it finds newer tables.
// Every call comes on the planner's thread.
class PlanObserver {
public:
    virtual ~PlanObserver() = default;
    // Once, at the first look: the search did not end at once.
    virtual void searching() {}
    // At every look: the attempts begun so far.
    virtual void progress(std::int64_t /*attempts*/) {}
    // The race of the attempts and the exact search has ended.
    virtual void raceEnded(std::int64_t /*attempts*/, std::int64_t /*searchNanoseconds*/) {}
    // False once nobody waits for the outcome any more (the window is
    // closing): the planner then returns as soon as the race has ended.
    virtual bool wanted() const { return true; }
    // Newer tables than the last ones the planner got, if any: copied into
    // the arguments, true. The search goes on over them.
    virtual bool newerTables(GridCells& /*loads*/, GridCells& /*containers*/) { return false; }
};

// A container limit the search cannot read (a volume limit that is not a
// number, a load limit that is not an integer or is negative): the runtime's
// message, and the container's row (1-based).
class UnreadableLimit : public plat::RtlError {
public:
    UnreadableLimit(qint64 row, const QString& message) : plat::RtlError(message), row_(row) {}
    qint64 row() const { return row_; }

private:
    qint64 row_;
};

// Plans the loads into the containers. Raises UnreadableLimit before the
// search, and the conversion error of a limit edited into an unreadable one
// during it (newerTables).
PlanOutcome plan(const GridCells& loads, const GridCells& containers, const plat::FormatSettings& fs,
                 const PlanOptions& options, std::stop_token stop = {}, PlanObserver* observer = nullptr);

// The status line of a Success: the fewest-containers line where that search
// was asked for and its bound is known, else "Success"; through translate.
QString successText(const PlanOutcome& outcome, const std::function<QString(const QString&)>& translate);

}  // namespace planning

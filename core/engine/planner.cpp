#include "core/engine/planner.h"

#include "core/engine/exacttables.h"
#include "core/engine/fewestbound.h"
#include "core/engine/fewestsearch.h"
#include "core/engine/planrace.h"
#include "core/tables/checks.h"
#include "core/tables/tables.h"

namespace planning {

namespace {

PlanStatus statusOf(PlanRace::Decider decider) {
    switch (decider) {
        case PlanRace::Decider::CompleteAttempt:
        case PlanRace::Decider::ExactFound:
            return PlanStatus::Success;
        case PlanRace::Decider::ExactImpossible:
            return PlanStatus::Impossible;
        case PlanRace::Decider::Deadline:
            return PlanStatus::NoneInTime;
        case PlanRace::Decider::Stopped:
            break;
    }
    return PlanStatus::Stopped;
}

// The planner's side of the observer: the first look reports the search,
// and the tables it hands on are the latest the observer has.
class Looks {
public:
    Looks(PlanObserver* observer, GridCells& loads, GridCells& containers)
        : observer_(observer), loads_(loads), containers_(containers) {}

    // One look between two waits; true when the tables have changed.
    bool look(std::int64_t attempts) {
        if (!observer_) return false;
        if (!searching_) {
            searching_ = true;
            observer_->searching();
        }
        observer_->progress(attempts);
        return observer_->newerTables(loads_, containers_);
    }

private:
    PlanObserver* const observer_;
    GridCells& loads_;
    GridCells& containers_;
    bool searching_ = false;
};

}  // namespace

PlanOutcome plan(const GridCells& firstLoads, const GridCells& firstContainers,
                 const plat::FormatSettings& fs, const PlanOptions& options, std::stop_token stop,
                 PlanObserver* observer) {
    GridCells loads = firstLoads, containers = firstContainers;
    if (observer) observer->newerTables(loads, containers);
    PlanOutcome out;
    out.fewestContainers = options.fewestContainers;
    const auto L = std::int32_t(tables::entryCount(loads));
    const auto C = std::int32_t(tables::entryCount(containers));
    out.containerCount = C;

    out.refusal = refusalFor(loads, containers, fs, &out.refusalArgs);
    if (!out.refusal.isEmpty()) {
        out.status = PlanStatus::Refused;
        return out;
    }
    // The same conversions the search makes at its start, before it starts.
    if (const LimitError bad = firstUnreadableLimit(containers, fs); bad.row > 0)
        throw UnreadableLimit(bad.row, bad.message);

    // The attempts run on the searcher threads and the exact search joins
    // them when they have not succeeded within its delay; this thread hands
    // both newer tables and waits. With Fewest Containers, a complete
    // assignment is then bettered by the fewest-containers search; an edit
    // during it starts over.
    Looks looks(observer, loads, containers);
    for (;;) {
        PlanRace race(L, C, loads, containers, fs, options.seed,
                      {.searchers = options.repeatable ? 1 : options.searchers,
                       .priority = options.priority,
                       .stop = stop,
                       .exact = options.exactSearch,
                       .exactDelay = options.exactDelay,
                       .boundsFirst = options.boundsFirst,
                       .deadline = options.deadline,
                       .attemptsFirst = options.repeatable ? kRepeatableAttemptsFirst : 0});
        race.start();
        while (!race.waitForAttempts(options.pollInterval)) {
            if (looks.look(race.attemptsStarted())) race.setTables(loads, containers);
            race.poll();
        }
        // An assignment the exact search found is listed as a successful
        // attempt; a proof lists the last attempt with the reason.
        const PlanRace::Outcome raced = race.finish();  // raises a limit's conversion error
        out.listing = raced.listing;
        out.attempts = raced.listing.attempts;
        out.searchNanoseconds = raced.searchNanoseconds;
        out.status = statusOf(raced.decider);
        if (observer) {
            observer->raceEnded(out.attempts, out.searchNanoseconds);
            if (!observer->wanted()) break;
        }
        if (out.status == PlanStatus::Impossible) out.reason = race.reason(options.translate);
        if (out.status != PlanStatus::Success || !(options.fewestContainers || options.lowerBound)) break;

        const std::optional<ExactTables> numbers = exactTablesOf(L, C, loads, containers, fs);
        if (!numbers) break;
        if (!options.fewestContainers || stop.stop_requested()) {
            // Stopped as the assignment was found: it is listed as it is.
            out.bound = fewestLowerBound(numbers->volumes, numbers->searchWeights, numbers->containers);
            break;
        }
        FewestSearch search(numbers->volumes, numbers->containers, fewestMeasureOf(out.listing.containers),
                            {.seed = options.seed,
                             .priority = options.priority,
                             .stop = stop,
                             .deadline = options.deadline,
                             .solver = options.exactSearch,
                             .weights = numbers->searchWeights});
        search.start();
        bool edited = false;
        while (!edited && !search.wait(options.pollInterval))
            edited = looks.look(out.attempts);  // its plans are of tables that are gone
        if (edited) continue;
        if (const std::optional<PlacingOrder> best = search.best()) {
            out.listing = exactListing(*best, *numbers, loads);
            out.listing.attempts = out.attempts;
        }
        out.bound = search.lowerBound();
        break;
    }
    return out;
}

QString successText(const PlanOutcome& outcome, const std::function<QString(const QString&)>& translate) {
    if (outcome.fewestContainers && outcome.bound)
        return fewestStatusText(fewestMeasureOf(outcome.listing.containers).used, outcome.containerCount,
                                *outcome.bound, translate);
    const QString success = QStringLiteral("Success");
    return translate ? translate(success) : success;
}

}  // namespace planning

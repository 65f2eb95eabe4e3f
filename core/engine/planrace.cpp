#include "core/engine/planrace.h"

#include <algorithm>

#include "core/engine/searchrandom.h"

PlanRace::PlanRace(std::int32_t L, std::int32_t C, const GridCells& loads, const GridCells& containers,
                   const plat::FormatSettings& fs, std::uint64_t seed, Options options)
    : stop_(options.stop),
      deadline_(options.deadline),
      boundsFirst_(options.boundsFirst),
      pool_(L, C, loads, containers, fs, seed,
            {.searchers = options.searchers,
             .priority = options.priority,
             .stop = options.stop,
             .wakeup = &wakeup_,
             .holdAt = options.exact ? options.attemptsFirst : 0}),
      exact_(L, C, fs,
             {.enabled = options.exact,
              .delay = options.exactDelay,
              .stop = options.stop,
              .exact = exactOptionsFor(options, seed),
              .answered = &wakeup_}),
      attemptsFirst_(options.exact && options.attemptsFirst > 0) {
    exact_.setTables(loads, containers);
}

PlanRace::~PlanRace() = default;

ExactOptions PlanRace::exactOptionsFor(const Options& options, std::uint64_t seed) {
    ExactOptions exact = options.exactOptions;
    // The exact search yields to the window as the searchers do, and its
    // finder draws its own sequence from the calculation's seed.
    exact.priority = options.priority;
    exact.seed = SearchRandom::derive(seed, 0xf1d);
    return exact;
}

void PlanRace::start() {
    searchTime_.start();
    if (boundsFirst_ && exact_.proveByBounds()) {
        pool_.stop();  // never started: the race ends with no attempt
        return;
    }
    pool_.start();
    // The bounds answer at once (their answer may already be there); past
    // the deadline or after a stop no answer counts any more.
    if (!deadline_.hasExpired() && !stopRequested()) lookAtExact();
}

bool PlanRace::waitForAttempts(std::chrono::milliseconds timeout) {
    const auto until = std::chrono::steady_clock::now() + timeout;
    for (std::uint64_t seen = wakeup_.count();;) {
        if (stopPending_ && pool_.attemptsStarted() > 0) {
            pool_.stop();
            stopPending_ = false;
        }
        if (pool_.held()) {
            // The attempts had their turn without success: the exact
            // search's assignment decides, or, where it ended without an
            // answer, the attempts go on.
            if (foundPending_)
                pool_.stop();
            else if (!exact_.running() && !exact_.decided())
                pool_.release();
        }
        if (pool_.finished()) return true;
        if (exact_.answered() || std::chrono::steady_clock::now() >= until) return false;
        seen = wakeup_.waitUntil(seen, until);
    }
}

void PlanRace::poll() {
    // Past the deadline the exact search is not asked again: an answer it
    // gives from then on comes too late.
    if (deadline_.hasExpired()) {
        deadlinePassed_ = true;
        pool_.stop();
    } else {
        lookAtExact();
    }
}

void PlanRace::lookAtExact() {
    const ExactResult* answer = exact_.poll();
    if (!answer) return;
    if (attemptsFirst_ && answer->outcome == ExactOutcome::Found) {
        foundPending_ = true;
        return;
    }
    // At least one attempt to list (the last attempt is listed after a
    // proof, as after STOP): a search that answered before the first
    // attempt began stops them once it has.
    if (pool_.attemptsStarted() > 0)
        pool_.stop();
    else
        stopPending_ = true;
}

void PlanRace::setTables(const GridCells& loads, const GridCells& containers) {
    pool_.publish(loads, containers);
    exact_.setTables(loads, containers);
}

PlanRace::Outcome PlanRace::finish() {
    Outcome out;
    out.listing = pool_.outcome();  // raises a limit's conversion error
    out.searchNanoseconds = searchTime_.nsecsElapsed();
    // An answer given meanwhile counts, unless the deadline or a stop came first.
    if (!deadlinePassed_ && !stopRequested()) exact_.collect();
    exact_.cancel();

    // A complete attempt comes first; otherwise the exact search's answer,
    // if it had one, is listed or explains the last attempt.
    const ExactResult* verdict = exact_.decided();
    if (out.listing.complete) {
        out.decider = Decider::CompleteAttempt;
    } else if (verdict && verdict->outcome == ExactOutcome::Found) {
        const std::int64_t attempts = out.listing.attempts;
        out.listing = exact_.listing();
        out.listing.attempts = attempts;
        out.decider = Decider::ExactFound;
    } else if (verdict) {
        out.decider = Decider::ExactImpossible;
        proved_ = true;
    } else if (stopRequested()) {
        out.decider = Decider::Stopped;
    } else {
        out.decider = deadlinePassed_ ? Decider::Deadline : Decider::Stopped;
    }
    return out;
}

QString PlanRace::reason(const std::function<QString(const QString&)>& translate) const {
    if (!proved_) return QString();
    if (translate) return exact_.reasonText(translate);
    return exact_.reasonText([](const QString& text) { return text; });
}

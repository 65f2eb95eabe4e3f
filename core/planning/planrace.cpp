/*
 * Races the pool of random attempts against the exact search on the same tables and decides which
 * of them answers. A caller constructs it, calls start(), then calls poll() and waitForAttempts()
 * until the pool is done or stopped, and ends with finish(). reason() has text only after finish()
 * took the exact search's verdict as proof. setTables() hands new tables to both sides, and the
 * one stop flag reaches the pool, the exact search and finish().
 */
#include "core/planning/planrace.h"

PlanRace::PlanRace(std::int32_t L, std::int32_t C, const GridCells& loads, const GridCells& containers,
                   const plat::FormatSettings& fs, std::uint64_t seed, Options options)
    : stopFlag_(options.stopFlag),
      deadline_(options.deadline),
      pool_(
          L, C, loads, containers, fs, seed,
          {.searchers = options.searchers, .lowPriority = options.lowPriority, .stopFlag = options.stopFlag}),
      exact_(L, C, fs,
             {.enabled = options.exact,
              .delay = options.exactDelay,
              .stopFlag = options.stopFlag,
              .exact = std::move(options.exactOptions)}) {
    // The pool gets the tables in its constructor, but the exact side gets them only here, so both
    // start from the same tables.
    exact_.setTables(loads, containers);
}

PlanRace::~PlanRace() = default;

void PlanRace::start() {
    searchTime_.start();
    pool_.start();
}

bool PlanRace::waitForAttempts(std::chrono::milliseconds timeout) {
    return pool_.wait(timeout);
}

void PlanRace::poll() {
    // Past the deadline the exact search is not asked again: an answer it
    // gives from then on comes too late.
    if (deadline_.hasExpired()) {
        deadlinePassed_ = true;
        pool_.stop();
    } else if (exact_.poll()) {
        // A true answer from the exact side's poll ends the random attempts as well.
        pool_.stop();
    }
}

void PlanRace::setTables(const GridCells& loads, const GridCells& containers) {
    pool_.publish(loads, containers);
    exact_.setTables(loads, containers);
}

void PlanRace::stop() {
    pool_.stop();
}

PlanRace::Outcome PlanRace::finish() {
    Outcome out;
    out.listing = pool_.outcome();  // raises a limit's conversion error
    out.searchNanoseconds = searchTime_.nsecsElapsed();
    // The pool's outcome is taken before the exact search is cancelled, and its verdict is read
    // only afterwards.
    exact_.cancel();

    // A complete attempt comes first; otherwise the exact search's answer,
    // if it had one, is listed or explains the last attempt.
    const ExactResult* verdict = exact_.decided();
    if (out.listing.complete) {
        out.decider = Decider::CompleteAttempt;
    } else if (verdict && verdict->outcome == ExactOutcome::Found) {
        // The exact listing replaces the pool's listing, but the count of random attempts made is
        // carried over.
        const std::int64_t attempts = out.listing.attempts;
        out.listing = exact_.listing();
        out.listing.attempts = attempts;
        out.decider = Decider::ExactFound;
    } else if (verdict) {
        out.decider = Decider::ExactImpossible;
        // Any verdict other than Found counts as proof, and only this branch lets reason() return
        // text.
        proved_ = true;
    } else if (stopFlag_ && stopFlag_->load(std::memory_order_acquire)) {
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

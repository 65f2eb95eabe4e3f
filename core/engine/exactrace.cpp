#include "core/engine/exactrace.h"

#include <algorithm>

namespace {
std::atomic<std::int64_t> runsStartedCount{0};
std::atomic<int> solvingCount{0};
}  // namespace

std::int64_t ExactRace::runsStarted() {
    return runsStartedCount.load();
}
int ExactRace::solvingRuns() {
    return solvingCount.load();
}

// One search over one copy of the tables. It stops when the race's owner
// stops the calculation or when the race replaces or cancels it.
struct ExactRace::Run {
    explicit Run(const std::stop_token& outer) : cancel(outer) {}
    // Never waits for a search that was not told to end.
    ~Run() { cancel.requestStop(); }
    ExactTables tables;
    GridCells loads;
    engine::LinkedStop cancel;
    std::atomic<bool> done{false};
    ExactResult result;  // written by the thread before done
    std::jthread thread;
};

ExactRace::ExactRace(std::int32_t L, std::int32_t C, const plat::FormatSettings& fs, Options options)
    : L_(L), C_(C), fs_(fs), options_(std::move(options)), created_(std::chrono::steady_clock::now()) {}

ExactRace::~ExactRace() {
    cancel();
}

void ExactRace::endCurrent() {
    if (!current_) return;
    current_->cancel.requestStop();
    if (current_->thread.joinable()) current_->thread.join();
    current_.reset();
}

void ExactRace::setTables(const GridCells& loads, const GridCells& containers) {
    if (!options_.enabled || cancelled_ || decided_) return;
    endCurrent();
    pendingTables_ = exactTablesOf(L_, C_, loads, containers, fs_);
    pendingLoads_ = loads;
    pending_ = true;
}

void ExactRace::launch() {
    pending_ = false;
    if (!pendingTables_) return;
    auto run = std::make_unique<Run>(options_.stop);
    run->tables = std::move(*pendingTables_);
    run->loads = std::move(pendingLoads_);
    pendingTables_.reset();
    pendingLoads_ = GridCells();
    Run* r = run.get();
    ++runsStartedCount;
    // The bounds at once, the finder once the delay from the race's creation
    // has passed.
    ExactOptions exactOptions = options_.exact;
    const auto elapsed =
        std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - created_);
    exactOptions.finderDelay = std::max(std::chrono::milliseconds(0), options_.delay - elapsed);
    // The search's own thread, and the solver's process forked from it, at
    // the priority of the threads it starts.
    run->thread = engine::startThread(
        exactOptions.priority,
        [r, wakeup = options_.answered, exact = std::move(exactOptions)](std::stop_token) mutable {
            bool solving = false;
            const std::function<void()> onSolving = std::move(exact.onSolving);
            exact.onSolving = [&solving, &onSolving] {
                solving = true;
                ++solvingCount;
                if (onSolving) onSolving();
            };
            try {
                r->result = exactSearch(r->tables.volumes, r->tables.searchWeights, r->tables.containers,
                                        r->cancel.token(), exact);
            } catch (...) {
                // Out of memory in the solvers, say: no answer, the attempts go on.
                r->result = ExactResult{};
            }
            if (solving) --solvingCount;
            r->done.store(true, std::memory_order_release);
            if (wakeup) wakeup->notify();
        });
    current_ = std::move(run);
}

const ExactResult* ExactRace::poll() {
    if (decided_) return &decided_->result;
    if (cancelled_) return nullptr;
    if (options_.stop.stop_requested()) {
        cancel();
        return nullptr;
    }
    if (pending_ && !current_) launch();
    return collect();
}

bool ExactRace::proveByBounds() {
    if (decided_) return decided_->result.outcome == ExactOutcome::Impossible;
    if (cancelled_ || !pending_ || !pendingTables_ || !options_.exact.bounds) return false;
    const ExactTables& t = *pendingTables_;
    if (!allUsable(t.volumes, t.searchWeights, t.containers)) return false;
    const std::optional<ExactReason> reason = exactBoundsProof(t.volumes, t.searchWeights, t.containers);
    if (!reason) return false;
    auto run = std::make_unique<Run>(options_.stop);
    run->tables = std::move(*pendingTables_);
    run->loads = std::move(pendingLoads_);
    pendingTables_.reset();
    pendingLoads_ = GridCells();
    pending_ = false;
    run->result.outcome = ExactOutcome::Impossible;
    run->result.reason = *reason;
    run->result.stage = ExactStage::Bounds;
    run->done.store(true);
    decided_ = std::move(run);
    return true;
}

bool ExactRace::answered() const {
    return current_ && current_->done.load(std::memory_order_acquire);
}

const ExactResult* ExactRace::collect() {
    if (decided_) return &decided_->result;
    if (!answered()) return nullptr;
    current_->thread.join();
    const ExactOutcome o = current_->result.outcome;
    if (o == ExactOutcome::Found || o == ExactOutcome::Impossible) {
        decided_ = std::move(current_);
        return &decided_->result;
    }
    current_.reset();  // no answer over these tables: the attempts go on alone
    return nullptr;
}

const ExactResult* ExactRace::decided() const {
    return decided_ ? &decided_->result : nullptr;
}

void ExactRace::cancel() {
    cancelled_ = true;
    pending_ = false;
    endCurrent();
}

SearchOutcome ExactRace::listing() const {
    return decided_ ? exactListing(decided_->result, decided_->tables, decided_->loads) : SearchOutcome{};
}

QString ExactRace::reasonText(const std::function<QString(const QString&)>& translate) const {
    return decided_ ? exactReasonOf(decided_->result, decided_->loads, fs_, translate) : QString();
}

#include "core/planning/exactrace.h"

#include <sys/resource.h>
#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <thread>

#include "core/planning/tables.h"
#include "core/platform/rtlerror.h"

std::atomic<bool> ExactSearchOn{true};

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

std::optional<ExactTables> exactTablesOf(std::int32_t L, std::int32_t C, const GridCells& loads,
                                         const GridCells& containers, const plat::FormatSettings& fs) {
    ExactTables t;
    t.volumes.reserve(size_t(std::max(L, 0)));
    for (std::int32_t b = 1; b <= L; ++b) t.volumes.push_back(tables::blockVolume(loads, b, fs));
    try {
        for (std::int32_t n = 1; n <= C; ++n) {
            ExactContainer k;
            k.volumeLimit = plat::strToFloat(containers.at(tables::kVolumeLimit, n), fs);
            k.loadLimit = plat::strToInt(containers.at(tables::kLoadLimit, n));
            if (k.loadLimit < 0) return std::nullopt;
            t.containers.push_back(k);
        }
    } catch (const plat::RtlError&) {
        return std::nullopt;
    }
    return t;
}

SearchOutcome exactListing(const ExactResult& result, const ExactTables& tables, const GridCells& loads) {
    return exactListing(result.placingOrder, tables, loads);
}

SearchOutcome exactListing(const PlacingOrder& placingOrder, const ExactTables& tables, const GridCells& loads) {
    SearchOutcome out;
    const std::int32_t L = std::int32_t(tables.volumes.size());
    out.containers.resize(qsizetype(tables.containers.size()));
    for (size_t c = 0; c < tables.containers.size(); ++c) {
        TContainer& box = out.containers[qsizetype(c)];
        box.MaxVolume = tables.containers[c].volumeLimit;
        box.MaxBlocks = tables.containers[c].loadLimit;
        box.CBlocks.resize(std::min(box.MaxBlocks, L));
        if (c >= placingOrder.size()) continue;
        for (std::int32_t b : placingOrder[c]) {
            const double v = tables.volumes[size_t(b)];
            box.CBlocks[box.TotalBlocks] = TCBlock{loads.at(tables::kBlockName, b + 1), v};
            ++box.TotalBlocks;
            box.TotalVolume = v + box.TotalVolume;
            out.placedOrder.push_back(b + 1);
        }
    }
    out.complete = std::int32_t(out.placedOrder.size()) == L;
    return out;
}

QString exactReasonOf(const ExactResult& result, const GridCells& loads, const plat::FormatSettings& fs,
                      const std::function<QString(const QString&)>& translate) {
    const QString name =
        result.reason.load >= 0 ? loads.at(tables::kBlockName, result.reason.load + 1) : QString();
    return exactReasonText(result.reason, name, fs, translate);
}

// One search over one copy of the tables.
struct ExactRace::Run {
    ExactTables tables;
    GridCells loads;
    std::atomic<bool> cancel{false};
    std::atomic<bool> done{false};
    ExactResult result;  // written by the thread before done
    std::thread thread;
};

ExactRace::ExactRace(std::int32_t L, std::int32_t C, const plat::FormatSettings& fs, Options options)
    : L_(L), C_(C), fs_(fs), options_(std::move(options)), created_(std::chrono::steady_clock::now()) {}

ExactRace::~ExactRace() {
    cancel();
}

void ExactRace::endCurrent() {
    if (!current_) return;
    current_->cancel.store(true);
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
    auto run = std::make_unique<Run>();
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
    run->thread = std::thread([r, exact = std::move(exactOptions)]() mutable {
        // The search's own thread, and the solver's process forked from it,
        // at the finder's priority.
        if (exact.lowPriority) setpriority(PRIO_PROCESS, id_t(gettid()), 19);
        bool solving = false;
        const std::function<void()> onSolving = std::move(exact.onSolving);
        exact.onSolving = [&solving, &onSolving] {
            solving = true;
            ++solvingCount;
            if (onSolving) onSolving();
        };
        try {
            r->result = exactSearch(r->tables.volumes, r->tables.containers, &r->cancel, exact);
        } catch (...) {
            // Out of memory in the solvers, say: no answer, the attempts go on.
            r->result = ExactResult{};
        }
        if (solving) --solvingCount;
        r->done.store(true, std::memory_order_release);
    });
    current_ = std::move(run);
}

const ExactResult* ExactRace::poll() {
    if (decided_) return &decided_->result;
    if (cancelled_) return nullptr;
    if (options_.stopFlag && options_.stopFlag->load(std::memory_order_acquire)) {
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
    for (double v : t.volumes)
        if (!std::isfinite(v)) return false;
    for (const ExactContainer& c : t.containers)
        if (!std::isfinite(c.volumeLimit)) return false;
    const std::optional<ExactReason> reason = exactBoundsProof(t.volumes, t.containers);
    if (!reason) return false;
    auto run = std::make_unique<Run>();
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

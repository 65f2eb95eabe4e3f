/*
 * Runs the planner on a worker thread and passes its reports back to this object's thread. start()
 * copies both tables and launches a worker tagged with a job number. Table edits made while it
 * runs are gathered by a zero-delay single-shot timer into publishTables(), which raises a counter
 * that the worker's Feed compares against. The worker's reports go through send() into a mailbox
 * under a mutex, with one queued wake-up per batch. takeReports() drains the mailbox and drops
 * reports of other jobs or any that arrive once running_ is cleared.
 */
#include "core/engine/calculation.h"

#include <QMetaObject>
#include <QTimer>
#include <exception>

#include "core/engine/searchrandom.h"
#include "core/i18n/catalogue.h"
#include "core/tables/gridmodel.h"

namespace {
// A seed set by fixNextSeed(), where 0 means none. The exchange(0) in nextSeed() makes a fixed
// seed apply to the next calculation only.
std::atomic<std::uint64_t> fixedSeed{0};
}  // namespace

// The worker's view of the calculation: its reports and the pushed tables.
class Calculation::Feed : public planning::PlanObserver {
public:
    Feed(Calculation& calculation, int job, std::uint64_t seen) : c_(calculation), job_(job), seen_(seen) {}

    void searching() override { c_.send({.kind = Report::Searching, .job = job_}); }
    void progress(std::int64_t attempts) override {
        c_.attempts_.store(attempts, std::memory_order_relaxed);
        c_.send({.kind = Report::Progress, .job = job_, .attempts = attempts});
    }
    void raceEnded(std::int64_t attempts, std::int64_t searchNanoseconds) override {
        c_.attempts_.store(attempts, std::memory_order_relaxed);
        c_.searchNs_.store(searchNanoseconds, std::memory_order_relaxed);
    }
    bool newerTables(GridCells& loads, GridCells& containers) override {
        // Skips the lock while nothing new has been pushed. seen_ is updated under the same lock
        // as the copy, so a push is never half taken.
        if (c_.pushed_.load(std::memory_order_acquire) == seen_) return false;
        std::lock_guard lock(c_.tablesMutex_);
        loads = c_.pushedLoads_;
        containers = c_.pushedContainers_;
        seen_ = c_.pushed_.load(std::memory_order_relaxed);
        return true;
    }
    // Turns false once abandon() has run, telling the planner its results are no longer wanted.
    bool wanted() const override { return !c_.abandoned_.load(std::memory_order_acquire); }

private:
    Calculation& c_;
    const int job_;
    std::uint64_t seen_;
};

std::uint64_t Calculation::nextSeed() {
    const std::uint64_t fixed = fixedSeed.exchange(0);
    return fixed ? fixed : SearchRandom::freshSeed();
}

void Calculation::fixNextSeed(std::uint64_t seed) {
    fixedSeed.store(seed);
}

Calculation::Calculation(const GridModel& loads, const GridModel& containers, QObject* parent)
    : QObject(parent), loads_(loads), containers_(containers), publish_(new QTimer(this)) {
    publish_->setSingleShot(true);
    publish_->setInterval(0);
    connect(publish_, &QTimer::timeout, this, &Calculation::publishTables);
    // Every change of a table, whoever made it, while a calculation runs.
    for (const GridModel* model : {&loads_, &containers_})
        connect(model, &GridModel::cellsChanged, this, [this] {
            // Restarting the single-shot timer folds every change of one event-loop turn into a
            // single publishTables() call.
            if (running_) publish_->start();
        });
}

Calculation::~Calculation() {
    abandon();
}

void Calculation::publishTables() {
    std::lock_guard lock(tablesMutex_);
    pushedLoads_ = loads_.cells();
    pushedContainers_ = containers_.cells();
    pushed_.fetch_add(1, std::memory_order_release);
}

bool Calculation::start(const plat::FormatSettings& fs, planning::PlanOptions options) {
    if (running_) return false;
    // The last worker has reported its end; it is only returning now.
    if (worker_.joinable()) worker_.join();
    ++started_;
    // Each report carries this number, so takeReports() can ignore reports left from an earlier
    // job.
    const int job = ++job_;
    running_ = true;
    searchingShown_ = false;
    // A fresh stop source is needed: one already stopped would end the new search at once.
    stop_ = std::stop_source();
    abandoned_.store(false, std::memory_order_release);
    attempts_.store(0, std::memory_order_relaxed);
    searchNs_.store(0, std::memory_order_relaxed);
    options.seed = nextSeed();
    // The first copy of the tables is taken here, at the click; changes from
    // now on reach the worker through publishTables().
    const GridCells loads = loads_.cells(), containers = containers_.cells();
    // publishTables() runs on this thread too, so no push can fall between the copy above and this
    // count.
    const std::uint64_t seen = pushed_.load(std::memory_order_relaxed);
    worker_ = std::jthread(
        [this, job, seen, fs, options = std::move(options), loads, containers, stop = stop_.get_token()] {
            Feed feed(*this, job, seen);
            // Starts as Finished, and a caught exception turns it into Failed, so each worker
            // sends exactly one end report.
            Report report{.kind = Report::Finished, .job = job};
            try {
                report.outcome = planning::plan(loads, containers, fs, options, stop, &feed);
            } catch (const plat::RtlError& e) {
                report.kind = Report::Failed;
                report.message = e.message();
            } catch (const std::exception& e) {
                report.kind = Report::Failed;
                report.message = QString::fromLocal8Bit(e.what());
            }
            send(std::move(report));
        });
    return true;
}

void Calculation::stop() {
    stop_.request_stop();
}

void Calculation::abandon() {
    abandoned_.store(true, std::memory_order_release);
    stop_.request_stop();
    // Joining before the mailbox is cleared means no report can arrive afterwards. Wake-ups still
    // queued then find running_ false.
    if (worker_.joinable()) worker_.join();
    running_ = false;
    std::lock_guard lock(mailMutex_);
    mail_.clear();
}

void Calculation::send(Report report) {
    {
        std::lock_guard lock(mailMutex_);
        // Only the latest progress matters.
        if (report.kind == Report::Progress && !mail_.empty() && mail_.back().kind == Report::Progress)
            mail_.back() = std::move(report);
        else
            mail_.push_back(std::move(report));
        // A wake-up already queued will take this report along with the others.
        if (wakeQueued_) return;
        wakeQueued_ = true;
    }
    QMetaObject::invokeMethod(this, "takeReports", Qt::QueuedConnection);
}

void Calculation::takeReports() {
    std::vector<Report> reports;
    {
        std::lock_guard lock(mailMutex_);
        reports.swap(mail_);
        wakeQueued_ = false;
    }
    for (Report& r : reports) {
        if (r.job != job_ || !running_) continue;  // of a calculation abandoned meanwhile
        switch (r.kind) {
            case Report::Searching:
                searchingShown_ = true;
                emit searching();
                break;
            case Report::Progress:
                emit progress(r.attempts);
                break;
            case Report::Finished:
                running_ = false;
                last_ = std::move(r.outcome);
                // searchingShown_ tells the window whether a busy look was shown and now needs
                // undoing.
                emit finished(last_, searchingShown_);
                break;
            case Report::Failed:
                running_ = false;
                emit failed(r.message, searchingShown_);
                break;
        }
    }
}

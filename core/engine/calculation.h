#pragma once
#include <QObject>
#include <QString>
#include <atomic>
#include <cstdint>
#include <mutex>
#include <stop_token>
#include <thread>
#include <vector>

#include "core/engine/planner.h"
#include "core/platform/numconv.h"
#include "core/tables/gridcells.h"

class GridModel;
class QTimer;

// The window's calculation: the planner on a worker thread of its own, over
// the window's two tables.
//
// It lives on the window's thread and owns the worker. start() takes a copy
// of the tables; every later change of a table is pushed to the worker, which
// hands it to the search between two waits. The worker never calls into the
// window: it posts what happens to this object, which reports it through its
// signals on the window's thread, in this order: searching() once the search
// has run a while, progress() while it runs, then finished() or failed().
class Calculation : public QObject {
    Q_OBJECT
public:
    Calculation(const GridModel& loads, const GridModel& containers, QObject* parent = nullptr);
    ~Calculation() override;  // abandons a running calculation and waits for its worker

    // The seed of the next calculation: fresh from the clock and the system's
    // random device, unless a test or benchmark fixed it to replay a run.
    static std::uint64_t nextSeed();
    static void fixNextSeed(std::uint64_t seed);

    // Starts a calculation over the tables as they are now; options.seed is
    // set from nextSeed(). False (and nothing happens) while one runs.
    bool start(const plat::FormatSettings& fs, planning::PlanOptions options);
    // STOP: the search ends and lists what it has.
    void stop();
    // The window is closing: the search ends at once, nothing more is
    // reported, and this returns once the worker has ended.
    void abandon();

    // From start() until finished() or failed() has been reported.
    bool running() const { return running_; }
    // A worker thread exists: one that runs, or one that has reported its
    // end and is returning (joined by the next start() or abandon()).
    bool hasWorker() const { return worker_.joinable(); }
    bool stopRequested() const { return stop_.stop_requested(); }
    // Calculations started by this object.
    int startedCount() const { return started_; }
    // Attempts made by the running (or last) calculation.
    std::int64_t attemptsMade() const { return attempts_.load(std::memory_order_relaxed); }
    // Time spent in the attempts, once the race has ended.
    std::int64_t searchNanoseconds() const { return searchNs_.load(std::memory_order_relaxed); }
    // The outcome last reported by finished().
    const planning::PlanOutcome& lastOutcome() const { return last_; }

signals:
    // The search did not end at once: the window shows it is busy.
    void searching();
    void progress(std::int64_t attempts);
    // The calculation has ended. searchingShown: searching() was reported
    // for it.
    void finished(const planning::PlanOutcome& outcome, bool searchingShown);
    // The calculation failed with the message (a container limit that
    // cannot be read).
    void failed(const QString& message, bool searchingShown);

private:
    class Feed;
    // What the worker reports, taken on this object's thread.
    struct Report {
        enum Kind { Searching, Progress, Finished, Failed } kind;
        int job;
        std::int64_t attempts = 0;
        planning::PlanOutcome outcome{};
        QString message{};
    };
    // Hands the tables as they are now to the worker.
    void publishTables();
    // The worker's side: queues the report and wakes this object's thread.
    // The wake-up is a call by name that carries nothing: the reports travel
    // under mailMutex_, where every reader of the program's data can see the
    // order of writing and reading.
    void send(Report report);
    // This object's side: reports every queued report of the running calculation.
    Q_INVOKABLE void takeReports();

    const GridModel& loads_;
    const GridModel& containers_;
    QTimer* publish_ = nullptr;  // one push for the changes of one turn of the event loop

    // The tables as last pushed, for the worker.
    std::mutex tablesMutex_;
    GridCells pushedLoads_, pushedContainers_;
    std::atomic<std::uint64_t> pushed_{0};

    std::mutex mailMutex_;
    std::vector<Report> mail_;
    bool wakeQueued_ = false;  // under mailMutex_

    std::stop_source stop_;
    std::atomic<bool> abandoned_{false};
    std::jthread worker_;
    int job_ = 0;  // the running calculation, counted from 1
    int started_ = 0;
    bool running_ = false;
    bool searchingShown_ = false;
    std::atomic<std::int64_t> attempts_{0};
    std::atomic<std::int64_t> searchNs_{0};
    planning::PlanOutcome last_;
};

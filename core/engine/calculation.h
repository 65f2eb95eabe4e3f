#pragma once
#include <QStringList>
#include <QThread>
#include <QVector>
#include <atomic>
#include <functional>

#include "core/planning/searchkernel.h"
#include "core/platform/numconv.h"

class CalculatorView;

// Calculator state, one set for the whole program (only one calculation runs
// at a time). Containers and LoadedBlocks hold the last attempt and are left
// in place after the calculation; the worker publishes them when it lists.
extern QVector<TContainer> Containers;
extern QStringList LoadedBlocks;
extern std::atomic<bool> StopRequested;

// One calculation on a worker thread. It reads the tables and writes the
// window only through blocking hand-overs to the view's thread; the tables
// are read from a copy that is refreshed (one hand-over) only when a table
// has changed since the copy was taken.
class TCalculator : public QThread {
    Q_OBJECT
public:
    // Created on the view's thread: the first copy of the tables is taken here.
    TCalculator(CalculatorView& view, const plat::FormatSettings& fs, std::uint64_t seed = nextSeed());

    // The seed of the next calculation: fresh from the clock and the system's
    // random device, unless a benchmark fixed it to replay a run.
    static std::uint64_t nextSeed();
    static void fixNextSeed(std::uint64_t seed);

    // Asks the worker to end as soon as possible, skipping every later
    // hand-over (the window is closing).
    void abort() { aborting_.store(true, std::memory_order_release); }
    bool aborting() const { return aborting_.load(std::memory_order_acquire); }

    // True once the last hand-over has shown its result: the worker only
    // returns from then on, and a click on Calculate may start the next one.
    bool shownLast() const { return shownLast_.load(std::memory_order_acquire); }

    // Attempts made by this calculation.
    std::int64_t attemptsMade() const { return attempts_.load(std::memory_order_relaxed); }
    // Time spent in the attempts themselves, once the search has ended.
    std::int64_t searchNanoseconds() const { return searchNs_.load(std::memory_order_relaxed); }

protected:
    void run() override;  // Execute

private:
    void CalculateNow();
    // The busy look, the cleared list and the busy cursor; run on the view's
    // thread.
    void showBusySteps();
    // Runs f on the view's thread and waits for it; throws Aborted when closing.
    void handOver(const std::function<void()>& f);
    // The view's side of a hand-over: runs the job handOver is waiting on.
    Q_INVOKABLE void runHandOver();

    CalculatorView& view_;
    plat::FormatSettings fs_;
    std::uint64_t seed_;
    std::atomic<bool> aborting_{false};
    std::atomic<bool> shownLast_{false};
    std::atomic<std::int64_t> attempts_{0};
    std::atomic<std::int64_t> searchNs_{0};
    // The attempts have begun but the busy look is not shown yet (worker
    // thread only).
    bool busyPending_ = false;
    // The address a hand-over's order is marked on in sanitizer builds.
    char handOverOrder_ = 0;
    // The job of the hand-over in progress; set by the worker before it
    // posts the call.
    const std::function<void()>* handOverJob_ = nullptr;
    GridCells s1_, s2_;
    quint64 seen1_, seen2_;
};

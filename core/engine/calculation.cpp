#include "core/planning/calculator.h"

#include <QMetaObject>

#include "core/i18n/catalogue.h"
#include "core/planning/calculatorview.h"
#include "core/planning/checks.h"
#include "core/planning/fewest.h"
#include "core/planning/listing.h"
#include "core/planning/planrace.h"
#include "core/planning/tables.h"
#include "core/platform/rtlerror.h"

QVector<TContainer> Containers;
QStringList LoadedBlocks;
std::atomic<bool> StopRequested{false};

#if defined(__SANITIZE_THREAD__)
extern "C" void __tsan_acquire(void* addr);
extern "C" void __tsan_release(void* addr);
#endif

namespace {
struct Aborted {};

// The happens-before edges of a hand-over, for ThreadSanitizer; nothing in
// other builds.
inline void handOverRelease([[maybe_unused]] void* order) {
#if defined(__SANITIZE_THREAD__)
    __tsan_release(order);
#endif
}
inline void handOverAcquire([[maybe_unused]] void* order) {
#if defined(__SANITIZE_THREAD__)
    __tsan_acquire(order);
#endif
}

// The view's tables as the search sees them.
class ViewTableSource : public TableSource {
public:
    ViewTableSource(CalculatorView& view, std::function<void(const std::function<void()>&)> handOver,
                    const GridCells& s1, const GridCells& s2, quint64 seen1, quint64 seen2)
        : view_(view), handOver_(std::move(handOver)), seen1_(seen1), seen2_(seen2) {
        s1_ = s1;
        s2_ = s2;
        version_ = 1;
    }

    void refresh() override {
        const quint64 c1 = view_.loadChanges();
        const quint64 c2 = view_.containerChanges();
        if (c1 == seen1_ && c2 == seen2_) return;
        handOver_([this] {
            s1_ = view_.loadCells();
            s2_ = view_.containerCells();
            seen1_ = view_.loadChanges();
            seen2_ = view_.containerChanges();
        });
        ++version_;
    }

private:
    CalculatorView& view_;
    std::function<void(const std::function<void()>&)> handOver_;
    quint64 seen1_, seen2_;
};

std::atomic<std::uint64_t> fixedSeed{0};
}  // namespace

std::uint64_t TCalculator::nextSeed() {
    const std::uint64_t fixed = fixedSeed.exchange(0);
    return fixed ? fixed : RandomSource::freshSeed();
}

void TCalculator::fixNextSeed(std::uint64_t seed) {
    fixedSeed.store(seed);
}

TCalculator::TCalculator(CalculatorView& view, const plat::FormatSettings& fs, std::uint64_t seed)
    : view_(view),
      fs_(fs),
      seed_(seed),
      // Created on the view's thread at the click: the first copy of the
      // tables needs no hand-over.
      s1_(view.loadCells()),
      s2_(view.containerCells()),
      seen1_(view.loadChanges()),
      seen2_(view.containerChanges()) {
    // Hand-overs are delivered to this object, so it must live where the
    // view does.
    Q_ASSERT(thread() == view.handOverContext()->thread());
}

void TCalculator::handOver(const std::function<void()>& f) {
    if (aborting()) throw Aborted{};
    // The worker waits on Qt's semaphore until f has run on the view's
    // thread: everything before the call happens before f, and f before
    // everything after it. Qt's semaphore and event queue are not
    // instrumented, so sanitizer builds state that order where
    // ThreadSanitizer can see it. The call goes by name, so the event that
    // carries it is made inside Qt, and nothing this thread writes after
    // the release is read on the other side.
    handOverJob_ = &f;
    handOverRelease(&handOverOrder_);
    QMetaObject::invokeMethod(this, "runHandOver", Qt::BlockingQueuedConnection);
    handOverAcquire(&handOverOrder_);
    handOverJob_ = nullptr;
    if (aborting()) throw Aborted{};
}

void TCalculator::runHandOver() {
    handOverAcquire(&handOverOrder_);
    (*handOverJob_)();
    handOverRelease(&handOverOrder_);
}

void TCalculator::run() {
    try {
        CalculateNow();
    } catch (const Aborted&) {
        // The window is closing: nothing more to show.
    } catch (const std::exception& e) {
        const auto* rtl = dynamic_cast<const plat::RtlError*>(&e);
        const QString message = rtl ? rtl->message() : QString::fromLocal8Bit(e.what());
        try {
            // The busy steps come first, as when they were shown before the
            // search failed.
            const bool busyPending = busyPending_;
            handOver([this, message, busyPending] {
                if (busyPending) showBusySteps();
                view_.showWarning(message);
            });
            handOver([this] {
                view_.showIdleLook();
                shownLast_.store(true, std::memory_order_release);
                view_.restoreCursor();
            });
        } catch (const Aborted&) {
        }
    }
}

void TCalculator::showBusySteps() {
    view_.showBusyLook();
    view_.clearResults();
    view_.setBusyCursor();
}

void TCalculator::CalculateNow() {
    ViewTableSource source(
        view_, [this](const std::function<void()>& f) { handOver(f); }, s1_, s2_, seen1_, seen2_);
    s1_ = s2_ = GridCells();
    source.refresh();
    const std::int32_t L = std::int32_t(tables::entryCount(source.loads()));
    const std::int32_t C = std::int32_t(tables::entryCount(source.containers()));

    const QString refusal = planning::refusalFor(source.loads(), source.containers(), fs_);
    if (!refusal.isEmpty()) {
        // A refused calculation is not a success: the warning, and the
        // status, the results and Save Results stay as they were.
        handOver([this, refusal] {
            view_.showWarning(Translate(refusal));
            shownLast_.store(true, std::memory_order_release);
        });
        return;
    }

    // Each hand-over waits for the UI thread, and the busy look it shows is
    // then painted before the next one can run. So the busy steps wait for
    // the first check of the search: a search that has ended by then (most
    // tables of everyday size) shows them in the same hand-over as its result
    // and the window paints once; a longer one shows them at that check. A
    // failure from here on shows them before its warning.
    busyPending_ = true;

    // The attempts run on the searcher threads, and the exact search joins
    // them when they have not succeeded within its delay; this thread only
    // hands both the tables again when they changed (one hand-over) and waits.
    // With Fewest Containers on, a complete assignment is then bettered by
    // the fewest-containers search; an edit during it starts over.
    const bool fewestOn = FewestContainersOn.load();
    quint64 published = source.version();
    SearchOutcome found;
    QString noAssignment;
    std::optional<std::int32_t> bound;  // fewest containers needed, where known
    // Between waits: the busy look once the search has run a while, and the
    // tables again; true when they have changed.
    const auto tablesChanged = [&] {
        if (busyPending_) {
            handOver([this] { showBusySteps(); });
            busyPending_ = false;
        }
        source.refresh();
        if (source.version() == published) return false;
        published = source.version();
        return true;
    };
    for (;;) {
        PlanRace race(L, C, source.loads(), source.containers(), fs_, seed_,
                      {.stopFlag = &StopRequested, .exact = ExactSearchOn.load()});
        race.start();
        while (!race.waitForAttempts(std::chrono::milliseconds(10))) {
            attempts_.store(race.attemptsStarted(), std::memory_order_relaxed);
            if (aborting()) {
                race.stop();
                continue;
            }
            if (tablesChanged()) race.setTables(source.loads(), source.containers());
            race.poll();
        }
        // An assignment the exact search found is listed as a successful
        // attempt; a proof lists the last attempt with the reason.
        const PlanRace::Outcome outcome = race.finish();  // raises a limit's conversion error
        found = outcome.listing;
        attempts_.store(found.attempts, std::memory_order_relaxed);
        searchNs_.store(outcome.searchNanoseconds, std::memory_order_relaxed);
        if (aborting()) throw Aborted{};
        noAssignment = race.reason([](const QString& text) { return Translate(text); });
        if (!fewestOn || !found.complete) break;

        const std::optional<ExactTables> tables = exactTablesOf(L, C, source.loads(), source.containers(), fs_);
        if (!tables) break;
        if (StopRequested.load()) {
            // Stopped as the assignment was found: it is listed as it is.
            bound = fewestLowerBound(tables->volumes, tables->containers);
            break;
        }
        FewestSearch search(tables->volumes, tables->containers, fewestMeasureOf(found.containers),
                            {.seed = seed_,
                             .lowPriority = true,
                             .stopFlag = &StopRequested,
                             .solver = ExactSearchOn.load()});
        search.start();
        bool edited = false;
        while (!edited && !search.wait(std::chrono::milliseconds(10))) {
            if (aborting()) throw Aborted{};  // the search stops and waits for its threads
            edited = tablesChanged();         // its plans are of tables that are gone
        }
        if (edited) continue;
        if (const std::optional<PlacingOrder> best = search.best()) {
            const std::int64_t attempts = found.attempts;
            found = exactListing(*best, *tables, source.loads());
            found.attempts = attempts;
        }
        bound = search.lowerBound();
        break;
    }

    // Listing: every placed load of the last attempt, per container in slot order.
    const QVector<TContainer> result = found.containers;
    QStringList loaded;
    for (std::int32_t b : found.placedOrder) loaded.append(QString::number(b));
    const bool busyPending = busyPending_;
    const bool complete = found.complete;
    const QString success = complete && bound
                                ? fewestStatusText(fewestMeasureOf(result).used, C, *bound,
                                                   [](const QString& text) { return Translate(text); })
                                : Translate(QStringLiteral("Success"));
    handOver([this, result, loaded, C, noAssignment, busyPending, complete, success] {
        if (busyPending) showBusySteps();
        Containers = result;
        LoadedBlocks = loaded;
        // Names and limits as the container table reads now.
        const planning::Listing listing = planning::listAssignment(result, C, view_.containerCells(), fs_);
        view_.addResults(listing.rows, listing.fills);

        // End step.
        if (!noAssignment.isEmpty()) {
            view_.setCalculatorStatus(Translate(QString::fromLatin1(NoAssignmentStatusText)));
            view_.restoreCursor();
            // The box comes before the idle look: a click on Calculate
            // handled inside the box's own loop would otherwise wait on
            // this worker, which waits on the box.
            view_.showWarning(noAssignment);
        } else {
            // The status follows what is listed: a STOP that came after the
            // search had completed an attempt still lists a complete plan.
            view_.setCalculatorStatus(complete ? success : Translate(QStringLiteral("Operation STOPPED!")));
        }
        view_.showIdleLook();
        shownLast_.store(true, std::memory_order_release);
        view_.restoreCursor();
    });
}

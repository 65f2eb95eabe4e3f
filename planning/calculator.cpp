#include "planning/calculator.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QMetaObject>
#include <QProgressBar>
#include <QPushButton>
#include <algorithm>

#include "app/appform.h"
#include "app/startup.h"
#include "i18n/catalogue.h"
#include "planning/exactrace.h"
#include "planning/searchpool.h"
#include "planning/tables.h"
#include "platform/rtlerror.h"
#include "platform/userio.h"

QVector<TContainer> Containers;
QStringList LoadedBlocks;
std::atomic<bool> StopRequested{false};

namespace {
struct Aborted {};

// The window's tables as the search sees them.
class FormTableSource : public TableSource {
public:
    FormTableSource(TAppForm* form, std::function<void(const std::function<void()>&)> handOver,
                    const GridCells& s1, const GridCells& s2, quint64 seen1, quint64 seen2)
        : form_(form), handOver_(std::move(handOver)), seen1_(seen1), seen2_(seen2) {
        s1_ = s1;
        s2_ = s2;
        version_ = 1;
    }

    void refresh() override {
        const quint64 c1 = form_->S1Model->changeCount();
        const quint64 c2 = form_->S2Model->changeCount();
        if (c1 == seen1_ && c2 == seen2_) return;
        handOver_([this] {
            s1_ = form_->S1Model->cells();
            s2_ = form_->S2Model->cells();
            seen1_ = form_->S1Model->changeCount();
            seen2_ = form_->S2Model->changeCount();
        });
        ++version_;
    }

private:
    TAppForm* form_;
    std::function<void(const std::function<void()>&)> handOver_;
    quint64 seen1_, seen2_;
};
}  // namespace

namespace {
std::atomic<std::uint64_t> fixedSeed{0};
}

std::uint64_t TCalculator::nextSeed() {
    const std::uint64_t fixed = fixedSeed.exchange(0);
    return fixed ? fixed : RandomSource::freshSeed();
}

void TCalculator::fixNextSeed(std::uint64_t seed) {
    fixedSeed.store(seed);
}

TCalculator::TCalculator(TAppForm* form, std::uint64_t seed)
    : form_(form),
      seed_(seed),
      // Created on the UI thread at the click: the first copy of the tables
      // needs no hand-over.
      s1_(form->S1Model->cells()),
      s2_(form->S2Model->cells()),
      seen1_(form->S1Model->changeCount()),
      seen2_(form->S2Model->changeCount()) {}

void TCalculator::handOver(const std::function<void()>& f) {
    if (aborting()) throw Aborted{};
    QMetaObject::invokeMethod(form_, f, Qt::BlockingQueuedConnection);
    if (aborting()) throw Aborted{};
}

// The window's busy look (runs on the UI thread).
void TCalculator::busyHandOver() {
    form_->Button1->setText(Translate(QStringLiteral("STOP")));
    form_->Button1->setIcon(appImage(50));
    form_->setStatusText(0, Translate(QStringLiteral("Calculating all possibilities...")));
    form_->ProgressBar1->setRange(0, 0);  // marquee
    form_->ProgressBar1->setVisible(true);
}

// The window's idle look (runs on the UI thread).
void TCalculator::idleHandOver() {
    form_->ProgressBar1->setRange(0, 100);
    form_->ProgressBar1->setVisible(false);
    form_->Button1->setText(Translate(QStringLiteral("Calculate")));
    form_->Button1->setIcon(appImage(49));
    form_->Button10->setEnabled(true);
    form_->Button10->setIcon(appImage(51));
    shownLast_.store(true, std::memory_order_release);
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
            handOver([this, message] {
                plat::userIO().messageBox(form_, message, Translate(QStringLiteral("WARNING")),
                                          plat::MsgIcon::Warning, plat::MbOk);
            });
            handOver([this] {
                idleHandOver();
                while (QApplication::overrideCursor()) QApplication::restoreOverrideCursor();
            });
        } catch (const Aborted&) {
        }
    }
}

void TCalculator::CalculateNow() {
    FormTableSource source(
        form_, [this](const std::function<void()>& f) { handOver(f); }, s1_, s2_, seen1_, seen2_);
    s1_ = s2_ = GridCells();
    source.refresh();
    const plat::FormatSettings fs = AppFormatSettings;
    const qint64 blocks = tables::entryCount(source.loads());
    const qint64 boxes = tables::entryCount(source.containers());
    const std::int32_t L = std::int32_t(blocks);
    const std::int32_t C = std::int32_t(boxes);

    QString refusal;
    if (L == 0)
        refusal = QStringLiteral("Please add loads!");
    else if (C == 0)
        refusal = QStringLiteral("Please add containers!");
    else if (!(tables::totalBlockVolume(source.loads(), fs) <=
               tables::totalContainerVolume(source.containers(), fs)))
        refusal = QStringLiteral("Insufficient container volume!");
    else if (tables::totalBlockLimitOfContainer(source.containers()) < blocks)
        refusal = QStringLiteral("Insufficient load limit!");
    if (!refusal.isEmpty()) {
        // A refused calculation is not a success: the warning, and the
        // status, the results and Save Results stay as they were.
        handOver([this, refusal] {
            plat::userIO().messageBox(form_, Translate(refusal), Translate(QStringLiteral("WARNING")),
                                      plat::MsgIcon::Warning, plat::MbOk);
            shownLast_.store(true, std::memory_order_release);
        });
        return;
    }

    // Each hand-over waits for the UI thread, which may be busy painting, so
    // the steps that follow each other without work of the worker in between
    // share one hand-over.
    handOver([this] {
        busyHandOver();
        ResultsModel::resetSortState();
        form_->Results->clear();
        QApplication::setOverrideCursor(Qt::BusyCursor);
    });

    // The attempts run on the searcher threads; this thread only hands them
    // the tables again when they changed (one hand-over) and waits.
    SearchPool pool(L, C, source.loads(), source.containers(), fs, seed_, {.stopFlag = &StopRequested});
    // [exact search] Joins the attempts when they have not succeeded
    // within its delay; the first of the two to finish decides.
    ExactRace exact(L, C, fs, {.enabled = ExactSearchOn.load(), .stopFlag = &StopRequested, .exact = {}});
    exact.setTables(source.loads(), source.containers());
    QElapsedTimer searchTime;
    searchTime.start();
    pool.start();
    quint64 published = source.version();
    while (!pool.wait(std::chrono::milliseconds(10))) {
        attempts_.store(pool.attemptsStarted(), std::memory_order_relaxed);
        if (aborting()) {
            pool.stop();
            continue;
        }
        source.refresh();
        if (source.version() != published) {
            published = source.version();
            pool.publish(source.loads(), source.containers());
            exact.setTables(source.loads(), source.containers());  // [exact search]
        }
        if (exact.poll()) pool.stop();  // [exact search]
    }
    SearchOutcome found = pool.outcome();  // raises a limit's conversion error
    attempts_.store(found.attempts, std::memory_order_relaxed);
    searchNs_.store(searchTime.nsecsElapsed(), std::memory_order_relaxed);
    if (aborting()) throw Aborted{};

    // [exact search] An assignment it found is listed as a successful
    // attempt; a proof lists the last attempt with the reason.
    exact.cancel();
    QString noAssignment;
    if (const ExactResult* verdict = exact.decided(); verdict && !found.complete) {
        if (verdict->outcome == ExactOutcome::Found) {
            const std::int64_t attempts = found.attempts;
            found = exact.listing();
            found.attempts = attempts;
        } else {
            noAssignment = exact.reasonText([](const QString& text) { return Translate(text); });
        }
    }

    // Listing: every placed load of the last attempt, per container in slot order.
    const QVector<TContainer> result = found.containers;
    QStringList loaded;
    for (std::int32_t b : found.placedOrder) loaded.append(QString::number(b));
    handOver([this, result, loaded, C, noAssignment] {
        Containers = result;
        LoadedBlocks = loaded;
        QVector<ResultRow> rows;
        QVector<ContainerFill> fills;  // one per row: the container's fill as read now
        // A stop before the first attempt leaves no containers at all: an
        // empty list then.
        const std::int32_t made = std::min(C, std::int32_t(result.size()));
        for (std::int32_t n = 1; n <= made; ++n) {
            const TContainer& box = result[n - 1];
            const QString name = form_->ContainerName(n);
            const QString total = plat::floatToStr(box.TotalVolume, AppFormatSettings);
            const ContainerFill fill = containerFillAt(form_->S2Model->cells(), n, box.TotalVolume,
                                                       box.TotalBlocks, AppFormatSettings);
            for (std::int32_t s = 0; s < box.TotalBlocks; ++s) {
                rows.append({name, box.CBlocks[s].Name,
                             plat::floatToStr(box.CBlocks[s].Volume, AppFormatSettings), total});
                fills.append(fill);
            }
        }
        form_->Results->addRows(rows, fills);

        // End step.
        if (!noAssignment.isEmpty()) {  // [exact search]
            form_->setStatusText(0, Translate(QString::fromLatin1(NoAssignmentStatusText)));
            while (QApplication::overrideCursor()) QApplication::restoreOverrideCursor();
            plat::userIO().messageBox(form_, noAssignment, Translate(QStringLiteral("WARNING")),
                                      plat::MsgIcon::Warning, plat::MbOk);
        } else {
            form_->setStatusText(0, StopRequested.load(std::memory_order_acquire)
                                        ? Translate(QStringLiteral("Operation STOPPED!"))
                                        : Translate(QStringLiteral("Success")));
        }
        idleHandOver();
        while (QApplication::overrideCursor()) QApplication::restoreOverrideCursor();
    });
}

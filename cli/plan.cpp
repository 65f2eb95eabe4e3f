// loadrix-plan: the planner from the command line, on the core alone.
#include <unistd.h>

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QElapsedTimer>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <atomic>
#include <csignal>
#include <cstdio>
#include <optional>

#include "cli/planoptions.h"
#include "core/exchange/csv.h"
#include "core/exchange/tablefile.h"
#include "core/planning/checks.h"
#include "core/planning/exactrace.h"
#include "core/planning/fewest.h"
#include "core/planning/gridcells.h"
#include "core/planning/listing.h"
#include "core/planning/planrace.h"
#include "core/planning/searchkernel.h"
#include "core/planning/tables.h"
#include "core/platform/locale.h"
#include "core/platform/rtlerror.h"
#include "core/platform/savefile.h"
#include "core/platform/textfile.h"
#include "core/report/loadinglist.h"
#include "core/startup.h"

namespace {

std::atomic<bool> interrupted{false};
static_assert(std::atomic<bool>::is_always_lock_free, "set from a signal handler");

extern "C" void onInterrupt(int) {
    interrupted.store(true, std::memory_order_relaxed);
}

void say(const QString& text) {
    const QByteArray bytes = text.toLocal8Bit();
    std::fwrite(bytes.constData(), 1, size_t(bytes.size()), stderr);
}

void sayLine(const QString& text) {
    say(text + QLatin1Char('\n'));
}

// A file that cannot be used: the message names it (and the line).
struct BadInput {
    QString message;
};

// One table file read as the window's Open reads it, into a table of columns.
GridCells readTable(const QString& path, int columns, QChar separator, QList<qsizetype>& lines) {
    QString text;
    try {
        text = exchange::decodeCsvText(plat::readFileBytes(path));
    } catch (const plat::RtlError& e) {
        throw BadInput{e.message()};
    }
    const exchange::TableRead read = exchange::readTableText(text, separator);
    if (read.emptyLine > 0)
        throw BadInput{
            QStringLiteral("%1:%2: line %2 is empty; a table file has no empty lines between its rows")
                .arg(path, QString::number(read.emptyLine))};
    if (read.notLoaded > 0)
        throw BadInput{QStringLiteral("%1:%2: the file has more lines than the table has rows (%3); lines "
                                      "not loaded: %4")
                           .arg(path, QString::number(read.firstNotLoadedLine),
                                QString::number(GridCells::kDataRows), QString::number(read.notLoaded))};
    GridCells cells(columns);
    for (qsizetype row = 1; row <= read.rows.size(); ++row) {
        const QStringList& fields = read.rows[row - 1];
        for (int col = 0; col < columns && col < fields.size(); ++col) cells.ref(col, row) = fields[col];
    }
    lines = read.lines;
    return cells;
}

// The progress line on a terminal, rewritten in place.
class Progress {
public:
    Progress() : shown_(isatty(STDERR_FILENO) == 1) { clock_.start(); }
    void update(std::int64_t attempts) {
        if (!shown_ || clock_.elapsed() < next_) return;
        next_ = clock_.elapsed() + 200;
        say(QStringLiteral("\rCalculating all possibilities... %1 attempts, %2 s ")
                .arg(attempts)
                .arg(double(clock_.elapsed()) / 1000.0, 0, 'f', 1));
    }
    void finish() {
        if (shown_ && next_ > 0) say(QStringLiteral("\r\033[K"));
    }

private:
    bool shown_;
    QElapsedTimer clock_;
    qint64 next_ = 0;
};

// What a search ended with, as written out.
struct PlanDocument {
    QString status;  // success, stopped, none-in-time, impossible
    QString reason;  // impossible: why
    std::optional<SearchOutcome> found;
    std::optional<std::int32_t> bound;  // the fewest containers any plan needs
};

// The plan as one JSON document for other programs: numbers as numbers (not
// in the locale's format), names as written.
QByteArray planJson(const PlanDocument& result, std::int32_t C, const GridCells& containers,
                    const plat::FormatSettings& fs) {
    QJsonObject doc;
    doc.insert(QStringLiteral("status"), result.status);
    if (!result.reason.isEmpty()) doc.insert(QStringLiteral("reason"), result.reason);
    if (result.found) {
        QJsonArray used;
        const QVector<TContainer>& boxes = result.found->containers;
        for (std::int32_t n = 1; n <= C && n <= std::int32_t(boxes.size()); ++n) {
            const TContainer& box = boxes[n - 1];
            if (box.TotalBlocks == 0) continue;
            QJsonArray loads;
            for (std::int32_t s = 0; s < box.TotalBlocks; ++s)
                loads.append(QJsonObject{{QStringLiteral("name"), box.CBlocks[s].Name},
                                         {QStringLiteral("volume"), box.CBlocks[s].Volume}});
            used.append(QJsonObject{
                {QStringLiteral("name"), containers.at(tables::kContainerName, n)},
                {QStringLiteral("volume_limit"), plat::strToFloat(containers.at(tables::kVolumeLimit, n), fs)},
                {QStringLiteral("load_limit"), plat::strToInt(containers.at(tables::kLoadLimit, n))},
                {QStringLiteral("loaded_volume"), box.TotalVolume},
                {QStringLiteral("load_count"), box.TotalBlocks},
                {QStringLiteral("loads"), loads},
            });
        }
        doc.insert(QStringLiteral("containers"), used);
        doc.insert(QStringLiteral("containers_used"), used.size());
        if (result.bound) doc.insert(QStringLiteral("lower_bound"), *result.bound);
    }
    return QJsonDocument(doc).toJson(QJsonDocument::Indented);
}

int run(const plan::Options& options) {
    const plat::FormatSettings fs = plat::systemFormatSettings();
    const QChar separator = fs.listSeparator;

    QList<qsizetype> loadLines, containerLines;
    const GridCells loads = readTable(options.loadsPath, tables::kBlockColumns, separator, loadLines);
    const GridCells containers =
        readTable(options.containersPath, tables::kContainerColumns, separator, containerLines);

    // A volume the planner cannot read is a fault of the file: planning with
    // it as 0 would write a plan that only looks like one.
    const planning::LimitError badVolume = planning::firstUnusableVolume(loads, fs);
    if (badVolume.row > 0)
        throw BadInput{QStringLiteral("%1:%2: %3").arg(options.loadsPath,
                                                       QString::number(loadLines.value(badVolume.row - 1)),
                                                       badVolume.message)};

    const QString refusal = planning::refusalFor(loads, containers, fs);
    if (!refusal.isEmpty()) {
        sayLine(refusal);
        return plan::ExitNoPlan;
    }
    // A limit the search cannot read is a fault of the file, not of the plan.
    const planning::LimitError bad = planning::firstUnreadableLimit(containers, fs);
    if (bad.row > 0)
        throw BadInput{QStringLiteral("%1:%2: %3").arg(options.containersPath,
                                                       QString::number(containerLines.value(bad.row - 1)),
                                                       bad.message)};

    const auto L = std::int32_t(tables::entryCount(loads));
    const auto C = std::int32_t(tables::entryCount(containers));
    // The window's search: attempts on every core, or on one searcher when a
    // seed is given, so that the run can be repeated exactly; the exact search
    // joins when they have not succeeded quickly, as in the window.
    Progress progress;
    const QDeadlineTimer deadline(qint64(options.timeLimitSeconds * 1000.0));
    PlanRace race(L, C, loads, containers, fs, options.seed ? *options.seed : RandomSource::freshSeed(),
                  {.searchers = options.seed ? 1 : 0,
                   .lowPriority = false,  // the planner is the job in the foreground
                   .stopFlag = &interrupted,
                   .exact = options.exact,
                   .exactDelay = std::chrono::milliseconds(0),  // bounds, finder and attempts at once
                   .boundsFirst = true,                         // nothing is listed after a proof
                   .deadline = deadline});
    race.start();
    while (!race.waitForAttempts(std::chrono::milliseconds(50))) {
        race.poll();
        progress.update(race.attemptsStarted());
    }
    const PlanRace::Outcome outcome = race.finish();

    PlanDocument result;
    switch (outcome.decider) {
        case PlanRace::Decider::CompleteAttempt:
        case PlanRace::Decider::ExactFound:
            result.status = QStringLiteral("success");
            result.found = outcome.listing;
            break;
        case PlanRace::Decider::ExactImpossible:
            result.status = QStringLiteral("impossible");
            result.reason = race.reason();
            break;
        case PlanRace::Decider::Stopped:
            result.status = QStringLiteral("stopped");
            break;
        case PlanRace::Decider::Deadline:
            result.status = QStringLiteral("none-in-time");
            break;
    }
    if (result.found) {
        // The tables convert: every check above passed.
        const std::optional<ExactTables> tables = exactTablesOf(L, C, loads, containers, fs);
        if (tables && options.fewest && !interrupted.load()) {
            FewestSearch search(tables->volumes, tables->containers, fewestMeasureOf(result.found->containers),
                                {.seed = options.seed ? *options.seed : RandomSource::freshSeed(),
                                 .stopFlag = &interrupted,
                                 .deadline = deadline,
                                 .solver = options.exact});
            search.start();
            while (!search.wait(std::chrono::milliseconds(50))) progress.update(race.attemptsStarted());
            if (const std::optional<PlacingOrder> best = search.best())
                result.found = exactListing(*best, *tables, loads);
            result.bound = search.lowerBound();
        } else if (tables) {
            result.bound = fewestLowerBound(tables->volumes, tables->containers);
        }
    }
    progress.finish();

    // Standard error tells the outcome; only a complete plan is written as
    // CSV, since a script must not take an incomplete one for one.
    int exitStatus = plan::ExitSuccess;
    QString successText = QStringLiteral("Success");
    if (result.status == QLatin1String("impossible")) {
        sayLine(QString::fromLatin1(NoAssignmentStatusText));
        sayLine(result.reason);
        exitStatus = plan::ExitImpossible;
    } else if (result.status == QLatin1String("stopped")) {
        sayLine(QStringLiteral("Operation STOPPED!"));
        exitStatus = plan::ExitNoPlan;
    } else if (result.status == QLatin1String("none-in-time")) {
        sayLine(QStringLiteral("No assignment found within %1 s.").arg(options.timeLimitSeconds));
        exitStatus = plan::ExitNoPlan;
    } else if (options.fewest && result.bound) {
        successText = fewestStatusText(fewestMeasureOf(result.found->containers).used, C, *result.bound, {});
        sayLine(successText);
    }
    if (!result.found && options.format == plan::Format::Csv) return exitStatus;

    const planning::Listing listing =
        result.found ? planning::listAssignment(result.found->containers, C, containers, fs) : planning::Listing{};
    const QByteArray bytes =
        options.format == plan::Format::Json
            ? planJson(result, C, containers, fs)
            : exchange::csvFileBytes(exchange::resultsFileLines(exchange::resultsHeader(), listing.rows, separator));
    if (options.outputPath.isEmpty()) {
        if (std::fwrite(bytes.constData(), 1, size_t(bytes.size()), stdout) != size_t(bytes.size()) ||
            std::fflush(stdout) != 0) {
            sayLine(QStringLiteral("loadrix-plan: the results could not be written to standard output"));
            return plan::ExitBadInput;
        }
    } else {
        QString reason;
        if (!plat::writeFileAtomically(options.outputPath, bytes, reason)) {
            sayLine(QStringLiteral("loadrix-plan: the file %1 could not be saved. %2")
                        .arg(options.outputPath, reason));
            return plan::ExitBadInput;
        }
    }
    if (!result.found) return exitStatus;
    if (!options.reportPath.isEmpty()) {
        report::ReportInput in;
        in.title = QString::fromLatin1(kApplicationTitle);
        in.status = successText;
        in.made = QDateTime::currentDateTime();
        in.locale = QLocale::system();
        in.formatSettings = fs;
        in.rows = listing.rows;
        in.fills = listing.fills;
        in.loads = loads;
        in.containers = containers;
        QString reason;
        if (!plat::writeFileAtomically(options.reportPath, report::loadingListHtml(in).toUtf8(), reason)) {
            sayLine(QStringLiteral("loadrix-plan: the file %1 could not be saved. %2")
                        .arg(options.reportPath, reason));
            return plan::ExitBadInput;
        }
    }
    return plan::ExitSuccess;
}

}  // namespace

int main(int argc, char* argv[]) {
    QCoreApplication app(argc, argv);
    QCoreApplication::setApplicationName(QStringLiteral("loadrix-plan"));

    plan::Options options;
    const QString error = plan::parseArguments(QCoreApplication::arguments().mid(1), options);
    if (!error.isEmpty()) {
        sayLine(QStringLiteral("loadrix-plan: ") + error);
        sayLine(QStringLiteral("Try 'loadrix-plan --help'."));
        return plan::ExitBadInput;
    }
    if (options.help) {
        const QByteArray text = plan::usageText().toLocal8Bit();
        std::fwrite(text.constData(), 1, size_t(text.size()), stdout);
        return plan::ExitSuccess;
    }
    if (options.version) {
        std::printf("loadrix-plan %s\n", LOADRIX_VERSION);
        return plan::ExitSuccess;
    }

    // Ctrl+C (or a polite kill) ends the search after the current attempt.
    struct sigaction action {};
    action.sa_handler = onInterrupt;
    sigemptyset(&action.sa_mask);
    sigaction(SIGINT, &action, nullptr);
    sigaction(SIGTERM, &action, nullptr);

    try {
        return run(options);
    } catch (const BadInput& bad) {
        sayLine(bad.message);
        return plan::ExitBadInput;
    } catch (const plat::RtlError& e) {
        sayLine(QStringLiteral("loadrix-plan: ") + e.message());
        return plan::ExitBadInput;
    }
}

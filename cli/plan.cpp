// loadrix-plan: the planner from the command line, on the core alone.
#include <pthread.h>
#include <signal.h>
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
#include <stop_token>
#include <thread>

#include "cli/planoptions.h"
#include "core/engine/exactreasons.h"
#include "core/engine/listing.h"
#include "core/engine/planner.h"
#include "core/engine/searchrandom.h"
#include "core/exchange/csv.h"
#include "core/exchange/tablefile.h"
#include "core/i18n/catalogue.h"
#include "core/platform/locale.h"
#include "core/platform/rtlerror.h"
#include "core/platform/savefile.h"
#include "core/platform/textfile.h"
#include "core/report/loadinglist.h"
#include "core/startup.h"
#include "core/tables/checks.h"
#include "core/tables/fillbar.h"
#include "core/tables/gridcells.h"
#include "core/tables/tables.h"

namespace {

void say(const QString& text) {
    const QByteArray bytes = text.toLocal8Bit();
    std::fwrite(bytes.constData(), 1, size_t(bytes.size()), stderr);
}

void sayLine(const QString& text) {
    say(text + QLatin1Char('\n'));
}

// A text in the user's language (the catalogue chosen from the locale),
// its "%s" filled in order.
QString tr(const char* english, const QStringList& args = {}) {
    return formatArgs(Translate(QString::fromUtf8(english)), args);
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
        throw BadInput{QStringLiteral("%1:%2: ").arg(path, QString::number(read.emptyLine)) +
                       tr("line %s is empty; a table file has no empty lines between its rows",
                          {QString::number(read.emptyLine)})};
    if (read.notLoaded > 0)
        throw BadInput{QStringLiteral("%1:%2: ").arg(path, QString::number(read.firstNotLoadedLine)) +
                       tr("the file has more lines than the table has rows (%s); lines not loaded: %s",
                          {QString::number(GridCells::kDataRows), QString::number(read.notLoaded)})};
    GridCells cells(columns);
    for (qsizetype row = 1; row <= read.rows.size(); ++row) {
        const QStringList& fields = read.rows[row - 1];
        for (int col = 0; col < columns && col < fields.size(); ++col) cells.ref(col, row) = fields[col];
    }
    lines = read.lines;
    return cells;
}

// For a row that the locale's separator does not split into its fields but
// whose first field holds the other list separator (a file written under
// another locale; its decimal commas may still split it once): what the
// locale expects instead, and that LC_NUMERIC chooses it. Empty for any
// other row.
QString separatorHint(const GridCells& cells, qint64 row, int columns, QChar separator) {
    bool fieldMissing = false;
    for (int col = 1; col < columns; ++col) fieldMissing = fieldMissing || cells.at(col, row).isEmpty();
    if (!fieldMissing) return QString();
    const QChar other = separator == QLatin1Char(';') ? QLatin1Char(',') : QLatin1Char(';');
    if (!cells.at(0, row).contains(other)) return QString();
    // A comma as decimal separator makes ";" the field separator, a point ",".
    const QString locale = separator == QLatin1Char(';') ? QStringLiteral("C.UTF-8") : QStringLiteral("de_DE.UTF-8");
    return QLatin1Char(' ') + tr("The line holds no \"%s\", the field separator of this locale, but \"%s\". "
                                 "The decimal separator of LC_NUMERIC selects the field separator (\";\" with a "
                                 "decimal comma, \",\" with a decimal point): try LC_NUMERIC=%s (LC_ALL, if set, "
                                 "overrides it).",
                                 {QString(separator), QString(other), locale});
}

// Ctrl+C (or a polite kill) ends the search after the current attempt: the
// two signals are blocked in every thread, and one thread of its own waits
// for them and asks the planner to stop.
class Interrupts {
public:
    // Before any other thread starts, so that all of them inherit the mask.
    Interrupts() {
        sigemptyset(&signals_);
        sigaddset(&signals_, SIGINT);
        sigaddset(&signals_, SIGTERM);
        pthread_sigmask(SIG_BLOCK, &signals_, nullptr);
        watcher_ = std::thread([this] {
            int signal = 0;
            while (sigwait(&signals_, &signal) == 0 && !done_.load()) stop_.request_stop();
        });
    }
    ~Interrupts() {
        done_.store(true);
        pthread_kill(watcher_.native_handle(), SIGTERM);
        watcher_.join();
    }
    Interrupts(const Interrupts&) = delete;
    Interrupts& operator=(const Interrupts&) = delete;

    std::stop_token token() const { return stop_.get_token(); }

private:
    sigset_t signals_;
    std::stop_source stop_;
    std::atomic<bool> done_{false};
    std::thread watcher_;
};

// The progress line on a terminal, rewritten in place.
class Progress : public planning::PlanObserver {
public:
    Progress() : shown_(isatty(STDERR_FILENO) == 1) { clock_.start(); }
    void progress(std::int64_t attempts) override {
        if (!shown_ || clock_.elapsed() < next_) return;
        next_ = clock_.elapsed() + 200;
        say(QLatin1Char('\r') + tr("Calculating all possibilities...") + QLatin1Char(' ') +
            tr("%s attempts, %s s", {QString::number(attempts),
                                     QLocale::system().toString(double(clock_.elapsed()) / 1000.0, 'f', 1)}) +
            QLatin1Char(' '));
    }
    void finish() {
        if (shown_ && next_ > 0) say(QStringLiteral("\r\033[K"));
    }

private:
    bool shown_;
    QElapsedTimer clock_;
    qint64 next_ = 0;
};

// The plan as one JSON document for other programs: numbers as numbers (not
// in the locale's format), names as written.
QString statusWord(planning::PlanStatus status) {
    switch (status) {
        case planning::PlanStatus::Success:
            return QStringLiteral("success");
        case planning::PlanStatus::Impossible:
            return QStringLiteral("impossible");
        case planning::PlanStatus::NoneInTime:
            return QStringLiteral("none-in-time");
        case planning::PlanStatus::Stopped:
        case planning::PlanStatus::Refused:
            break;
    }
    return QStringLiteral("stopped");
}

QByteArray planJson(const planning::PlanOutcome& result, const GridCells& containers,
                    const plat::FormatSettings& fs) {
    const std::int32_t C = result.containerCount;
    QJsonObject doc;
    doc.insert(QStringLiteral("status"), statusWord(result.status));
    if (!result.reason.isEmpty()) doc.insert(QStringLiteral("reason"), result.reason);
    if (result.status == planning::PlanStatus::Success) {
        QJsonArray used;
        const QVector<LoadedContainer>& boxes = result.listing.containers;
        for (std::int32_t n = 1; n <= C && n <= std::int32_t(boxes.size()); ++n) {
            const LoadedContainer& box = boxes[n - 1];
            if (box.loadCount == 0) continue;
            QJsonArray loads;
            for (std::int32_t s = 0; s < box.loadCount; ++s)
                loads.append(QJsonObject{{QStringLiteral("name"), box.loads[s].name},
                                         {QStringLiteral("volume"), box.loads[s].volume},
                                         {QStringLiteral("weight"), box.loads[s].weight}});
            // No weight limit is null: JSON has no infinity.
            const double weightLimit = tables::containerWeightLimit(containers, n, fs);
            used.append(QJsonObject{
                {QStringLiteral("name"), containers.at(tables::kContainerName, n)},
                {QStringLiteral("volume_limit"),
                 plat::strToFloat(containers.at(tables::kVolumeLimit, n), fs)},
                {QStringLiteral("load_limit"), plat::strToInt(containers.at(tables::kLoadLimit, n))},
                {QStringLiteral("weight_limit"),
                 weightLimit == INFINITY ? QJsonValue(QJsonValue::Null) : QJsonValue(weightLimit)},
                {QStringLiteral("loaded_volume"), box.loadedVolume},
                {QStringLiteral("loaded_weight"), box.loadedWeight},
                {QStringLiteral("load_count"), box.loadCount},
                {QStringLiteral("loads"), loads},
            });
        }
        doc.insert(QStringLiteral("containers"), used);
        doc.insert(QStringLiteral("containers_used"), used.size());
        if (result.bound) doc.insert(QStringLiteral("lower_bound"), *result.bound);
    }
    return QJsonDocument(doc).toJson(QJsonDocument::Indented);
}

// Writes bytes to the file path, whole or not at all, or to standard output
// for "-" (and for no path); says why when it cannot.
bool writeOut(const QString& path, const QByteArray& bytes) {
    if (plan::isStandardOutput(path)) {
        if (std::fwrite(bytes.constData(), 1, size_t(bytes.size()), stdout) == size_t(bytes.size()) &&
            std::fflush(stdout) == 0)
            return true;
        sayLine(QStringLiteral("loadrix-plan: ") + tr("the results could not be written to standard output"));
        return false;
    }
    QString reason;
    if (plat::writeFileAtomically(path, bytes, reason)) return true;
    sayLine(QStringLiteral("loadrix-plan: ") + tr("The file %s could not be saved.", {path}) +
            (reason.isEmpty() ? QString() : QLatin1Char(' ') + reason));
    return false;
}

int run(const plan::Options& options, std::stop_token stop) {
    const plat::FormatSettings fs = plat::systemFormatSettings();
    const QChar separator = fs.listSeparator;

    QList<qsizetype> loadLines, containerLines;
    const GridCells loads = readTable(options.loadsPath, tables::kLoadColumns, separator, loadLines);
    const GridCells containers =
        readTable(options.containersPath, tables::kContainerColumns, separator, containerLines);

    // A volume the planner cannot read is a fault of the file: planning with
    // it as 0 would write a plan that only looks like one.
    const planning::LimitError badVolume = planning::firstUnusableVolume(loads, fs);
    if (badVolume.row > 0)
        throw BadInput{QStringLiteral("%1:%2: %3")
                           .arg(options.loadsPath, QString::number(loadLines.value(badVolume.row - 1)),
                                badVolume.message) +
                       separatorHint(loads, badVolume.row, tables::kLoadColumns, separator)};

    // Weights and weight limits are new data: one that is not a number of 0
    // or more is a fault of the file, never taken for 0. So is a negative
    // volume limit.
    const planning::NumberFault badNumber = planning::firstUnusableNumber(loads, containers, fs);
    if (badNumber.row > 0) {
        const QString& path = badNumber.inLoads ? options.loadsPath : options.containersPath;
        const QList<qsizetype>& lines = badNumber.inLoads ? loadLines : containerLines;
        throw BadInput{QStringLiteral("%1:%2: %3")
                           .arg(path, QString::number(lines.value(badNumber.row - 1)), badNumber.message)};
    }

    // The window's search: attempts on every core, the exact search beside
    // them; with a seed, a run that repeats itself exactly.
    Progress progress;
    planning::PlanOptions planOptions;
    planOptions.seed = options.seed ? *options.seed : SearchRandom::freshSeed();
    planOptions.exactSearch = options.exact;
    planOptions.fewestContainers = options.fewest;
    planOptions.lowerBound = true;  // the JSON document gives it
    planOptions.deadline = QDeadlineTimer(qint64(options.timeLimitSeconds * 1000.0));
    planOptions.repeatable = options.seed.has_value();
    planOptions.priority = engine::ThreadPriority::Normal;  // the planner is the job in the foreground
    planOptions.exactDelay = std::chrono::milliseconds(0);  // bounds, finder and attempts at once
    planOptions.boundsFirst = true;                         // nothing is listed after a proof
    planOptions.pollInterval = std::chrono::milliseconds(50);
    planOptions.translate = [](const QString& text) { return Translate(text); };
    planning::PlanOutcome result;
    try {
        result = planning::plan(loads, containers, fs, planOptions, stop, &progress);
    } catch (const planning::UnreadableLimit& bad) {
        // A limit the search cannot read is a fault of the file, not of the plan.
        throw BadInput{QStringLiteral("%1:%2: %3")
                           .arg(options.containersPath, QString::number(containerLines.value(bad.row() - 1)),
                                bad.message()) +
                       separatorHint(containers, bad.row(), tables::kContainerColumns, separator)};
    }
    progress.finish();
    if (result.status == planning::PlanStatus::Refused) {
        sayLine(formatArgs(Translate(result.refusal), result.refusalArgs));
        return plan::ExitNoPlan;
    }
    const bool found = result.status == planning::PlanStatus::Success;

    // Standard error tells the outcome; only a complete plan is written as
    // CSV, since a script must not take an incomplete one for one.
    int exitStatus = plan::ExitSuccess;
    QString successText = tr("Success");
    if (result.status == planning::PlanStatus::Impossible) {
        sayLine(tr(NoAssignmentStatusText));
        sayLine(result.reason);
        exitStatus = plan::ExitImpossible;
    } else if (result.status == planning::PlanStatus::Stopped) {
        sayLine(tr("Operation STOPPED!"));
        exitStatus = plan::ExitNoPlan;
    } else if (result.status == planning::PlanStatus::NoneInTime) {
        sayLine(tr("No assignment found within %s s.", {QLocale::system().toString(options.timeLimitSeconds)}));
        exitStatus = plan::ExitNoPlan;
    } else {
        successText = planning::successText(result, planOptions.translate);
        // The fewest-containers line; a plain success says nothing.
        if (options.fewest && result.bound) sayLine(successText);
    }
    if (!found && options.format == plan::Format::Csv) return exitStatus;

    const planning::Listing listing =
        found ? planning::listAssignment(result.listing.containers, result.containerCount, containers, fs)
              : planning::Listing{};
    const QByteArray bytes = options.format == plan::Format::Json
                                 ? planJson(result, containers, fs)
                                 : exchange::csvFileBytes(exchange::resultsFileLines(
                                       exchange::resultsHeader(), listing.rows, separator));
    if (!writeOut(options.outputPath, bytes)) return plan::ExitBadInput;
    if (!found) return exitStatus;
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
        if (!writeOut(options.reportPath, report::loadingListHtml(in).toUtf8())) return plan::ExitBadInput;
    }
    return plan::ExitSuccess;
}

}  // namespace

int main(int argc, char* argv[]) {
    QCoreApplication app(argc, argv);
    QCoreApplication::setApplicationName(QStringLiteral("loadrix-plan"));
    // The user's language where a translation ships (LANGUAGE, LC_ALL,
    // LC_MESSAGES, LANG, in that order), English otherwise.
    LoadLanguage(QString());

    plan::Options options;
    const QString error = plan::parseArguments(QCoreApplication::arguments().mid(1), options);
    if (!error.isEmpty()) {
        sayLine(QStringLiteral("loadrix-plan: ") + error);
        sayLine(tr("Try 'loadrix-plan --help'."));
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

    const Interrupts interrupts;
    try {
        return run(options, interrupts.token());
    } catch (const BadInput& bad) {
        sayLine(bad.message);
        return plan::ExitBadInput;
    } catch (const plat::RtlError& e) {
        sayLine(QStringLiteral("loadrix-plan: ") + e.message());
        return plan::ExitBadInput;
    }
}

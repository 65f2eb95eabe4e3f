/*
 * Turns the command-line arguments into Options and returns an error message in the user's
 * language, or an empty string when they are usable. parseArguments walks the arguments once.
 * Flags set their field directly, valued options go through takeValue, and everything else is
 * collected as a positional file name. After the walk it checks, in order, help or version, then
 * exactly two files, then whether results and report would land in one place. isStandardOutput is
 * shared with the caller, which uses it to choose between standard output and a file, and
 * usageText gives the fixed help text.
 */
#include "cli/planoptions.h"

#include <QFileInfo>
#include <cmath>

#include "core/i18n/catalogue.h"
#include "core/tables/fillbar.h"

namespace plan {

namespace {
// A message in the user's language, its "%s" filled in order.
QString tr(const char* english, const QStringList& args = {}) {
    return formatArgs(Translate(QString::fromUtf8(english)), args);
}

// Whether two paths name one file: the same path, or (where they exist) the
// same file through links.
bool sameFile(const QString& a, const QString& b) {
    const QFileInfo x(a), y(b);
    if (x.absoluteFilePath() == y.absoluteFilePath()) return true;
    // canonicalFilePath is empty for a path that does not exist, so the exists checks keep two
    // missing files from matching through two empty strings.
    return x.exists() && y.exists() && x.canonicalFilePath() == y.canonicalFilePath();
}

// "--name=value" or "--name value" (also "-o value" and "-ovalue" for -o).
bool takeValue(const QStringList& args, qsizetype& i, const QString& longName, const QString& shortName,
               QString& value, QString& error) {
    const QString& arg = args[i];
    // "--output=" yields an empty value, and the caller decides whether empty is allowed.
    if (arg.startsWith(longName + QLatin1Char('='))) {
        value = arg.mid(longName.size() + 1);
        return true;
    }
    // "-oout.csv" gives "out.csv". The size check leaves a bare "-o" to the separate-value path
    // below.
    const bool isShortGlued =
        !shortName.isEmpty() && arg.startsWith(shortName) && arg.size() > shortName.size();
    if (isShortGlued) {
        value = arg.mid(shortName.size());
        return true;
    }
    // False means the argument is not this option, so the caller tries the next one: "--outputx"
    // matches neither "--output=" nor "--output".
    if (arg != longName && (shortName.isEmpty() || arg != shortName)) return false;
    // Returning true with error set tells the caller the option matched, so it reports the missing
    // value instead of trying other names.
    if (i + 1 >= args.size()) {
        error = tr("option %s needs a value", {arg});
        return true;
    }
    // Takes the next argument even if it starts with '-' and advances i, so the loop does not read
    // it again.
    value = args[++i];
    return true;
}
}  // namespace

QString parseArguments(const QStringList& args, Options& options) {
    QStringList positional;
    bool optionsEnded = false;
    for (qsizetype i = 0; i < args.size(); ++i) {
        const QString& arg = args[i];
        // After "--", and for a lone "-", the argument counts as a file name.
        if (optionsEnded || !arg.startsWith(QLatin1Char('-')) || arg == QLatin1String("-")) {
            positional.append(arg);
            continue;
        }
        if (arg == QLatin1String("--")) {
            optionsEnded = true;
            continue;
        }
        // Help and version only set flags and parsing goes on, so a later bad option still returns
        // its error.
        if (arg == QLatin1String("-h") || arg == QLatin1String("--help")) {
            options.help = true;
            continue;
        }
        if (arg == QLatin1String("--version")) {
            options.version = true;
            continue;
        }
        if (arg == QLatin1String("--no-exact")) {
            options.exact = false;
            continue;
        }
        if (arg == QLatin1String("--fewest")) {
            options.fewest = true;
            continue;
        }
        // takeValue's true with an error means the option was named with no value after it.
        QString value, error;
        if (takeValue(args, i, QStringLiteral("--output"), QStringLiteral("-o"), value, error)) {
            if (!error.isEmpty()) return error;
            // Empty is refused, while "-" stays a valid name for standard output.
            if (value.isEmpty()) return tr("the output file name is empty");
            options.outputPath = value;
        } else if (takeValue(args, i, QStringLiteral("--report"), QString(), value, error)) {
            if (!error.isEmpty()) return error;
            if (value.isEmpty()) return tr("the report file name is empty");
            options.reportPath = value;
        } else if (takeValue(args, i, QStringLiteral("--format"), QString(), value, error)) {
            if (!error.isEmpty()) return error;
            if (value == QLatin1String("csv"))
                options.format = Format::Csv;
            else if (value == QLatin1String("json"))
                options.format = Format::Json;
            else
                return tr("the format must be csv or json: '%s'", {value});
        } else if (takeValue(args, i, QStringLiteral("--time-limit"), QString(), value, error)) {
            if (!error.isEmpty()) return error;
            bool ok = false;
            const double seconds = value.toDouble(&ok);  // C locale: "1.5", whatever the user's locale
            if (!ok || !std::isfinite(seconds) || seconds < 0)
                return tr("the time limit must be a number of seconds, 0 or more: '%s'", {value});
            // The bound is printed with no decimals, so the message shows a whole number of
            // seconds.
            if (seconds > kMaxTimeLimitSeconds)
                return tr("the time limit must be at most %s seconds: '%s'",
                          {QString::number(kMaxTimeLimitSeconds, 'f', 0), value});
            options.timeLimitSeconds = seconds;
        } else if (takeValue(args, i, QStringLiteral("--seed"), QString(), value, error)) {
            if (!error.isEmpty()) return error;
            bool ok = false;
            // ok is false for text that is not a whole number and for values beyond the 64-bit
            // range. A given seed makes the run repeatable.
            const qulonglong seed = value.toULongLong(&ok);
            if (!ok)
                return tr("the seed must be a whole number from 0 to %s: '%s'",
                          {QString::number(std::numeric_limits<std::uint64_t>::max()), value});
            options.seed = seed;
        } else {
            // Anything else starting with '-', such as "-x" or "--fewest=1", ends parsing here.
            return tr("unknown option '%s'", {arg});
        }
    }
    // With help or version the file count and the output clash are not checked.
    if (options.help || options.version) return QString();
    // Three files give "too many files: 'c.csv'"; with four, the extras are joined as 'c.csv'
    // 'd.csv'.
    if (positional.size() != 2)
        return positional.size() < 2 ? tr("a loads file and a containers file are needed")
                                     : tr("too many files: '%s'", {positional.mid(2).join(QStringLiteral("' '"))});
    options.loadsPath = positional[0];
    options.containersPath = positional[1];
    // The report would replace the results (or run into them on standard
    // output).
    if (!options.reportPath.isEmpty()) {
        // Empty and "-" both mean standard output, so "-o -" with "--report -" is a clash.
        const bool bothOut = isStandardOutput(options.outputPath) && isStandardOutput(options.reportPath);
        // Two real paths clash when they name one file, also through a link.
        const bool bothFile = !isStandardOutput(options.outputPath) && !isStandardOutput(options.reportPath) &&
                              sameFile(options.outputPath, options.reportPath);
        if (bothOut || bothFile)
            return tr("the results and the report would be written to the same place: '%s'",
                      {bothOut ? QStringLiteral("-") : options.reportPath});
    }
    return QString();
}

bool isStandardOutput(const QString& path) {
    // Empty as well as "-" counts, so an option never given writes to standard output.
    return path.isEmpty() || path == QLatin1String("-");
}

QString usageText() {
    // Returned as is and not passed through tr, so the help stays in English under every locale.
    return QStringLiteral(
        "Usage: loadrix-plan LOADS.csv CONTAINERS.csv [-o RESULTS.csv] [--time-limit SECONDS] [--seed N]\n"
        "                    [--no-exact] [--fewest] [--format csv|json] [--report FILE.html]\n"
        "\n"
        "Assigns every load to a container within the container's volume limit,\n"
        "load limit and weight limit, and writes the assignment in the format of\n"
        "the window's Save Results.\n"
        "\n"
        "  LOADS.csv             name, width, length, height, volume[, weight] per line\n"
        "  CONTAINERS.csv        name, volume limit, load limit[, weight limit] per line\n"
        "                        (kilograms; an empty or missing weight is 0, an empty\n"
        "                        or missing weight limit is none; anything else that is\n"
        "                        not a number of 0 or more is a bad line)\n"
        "  -o, --output FILE     write the results to FILE (default, and for -: standard\n"
        "                        output)\n"
        "  --report FILE.html    also write the loading list (each container's loads\n"
        "                        and fill) as an HTML page, to standard output for -;\n"
        "                        only with a plan, and never to the results' file\n"
        "  --time-limit SECONDS  give up after this long (default: 60; at most\n"
        "                        1000000000)\n"
        "  --seed N              search on one thread from seed N, so a run can be repeated\n"
        "                        (with --fewest: its count where proven, not always its plan)\n"
        "  --no-exact            random attempts only: no exact search beside them\n"
        "  --fewest              use as few containers as possible; standard error says\n"
        "                        how many are used and whether that is the fewest\n"
        "                        possible or how many at least are needed. The search\n"
        "                        ends when the count is proven, 5 s after its last\n"
        "                        improvement, at the time limit or on Ctrl+C, and\n"
        "                        writes the best plan found\n"
        "  --format csv|json     csv (default): the results as Save Results writes them,\n"
        "                        only with a plan; json: one JSON document in every\n"
        "                        outcome of the search (status success, stopped,\n"
        "                        none-in-time or impossible, the reason, the containers\n"
        "                        used with their loads, weights and limits, the lower\n"
        "                        bound; a container without a weight limit has null)\n"
        "  -h, --help            show this text\n"
        "  --version             show the version\n"
        "\n"
        "The files are read as the window's Open reads them; separators and the\n"
        "decimal separator follow the locale (LC_ALL, LC_NUMERIC, LANG): \";\" between\n"
        "fields where the decimal separator is a comma, \",\" elsewhere. Messages and\n"
        "the loading list are in the locale's language where a translation ships\n"
        "(LANGUAGE, LC_ALL, LC_MESSAGES, LANG), in English otherwise.\n"
        "\n"
        "Exit status: 0 assignment written (with --fewest also after Ctrl+C or the time\n"
        "limit, once one is found); 1 refused by a check, or none found within\n"
        "the time limit or before Ctrl+C; 2 bad arguments, a file that cannot be read\n"
        "or has a bad line, or results that cannot be written; 3 the exact search\n"
        "proved that no assignment exists (the reason on standard error).\n");
}

}  // namespace plan

#pragma once
#include <QString>
#include <QStringList>
#include <cstdint>
#include <optional>

// The command line of loadrix-plan.
namespace plan {

// Exit statuses. Scripts test them, so their meanings never change; new
// outcomes get new numbers.
enum ExitStatus : int {
    ExitSuccess = 0,     // an assignment was found and written
    ExitNoPlan = 1,      // refused by a check, or no assignment within the time limit (or stopped)
    ExitBadInput = 2,    // bad arguments, a file that cannot be read or has a bad line, output not written
    ExitImpossible = 3,  // the exact search proved that no assignment exists
};

// The longest time limit taken, in seconds (about 31 years): far beyond any
// run, and well inside what the clock's milliseconds can hold.
inline constexpr double kMaxTimeLimitSeconds = 1e9;

// What the plan is written as.
enum class Format {
    Csv,   // the window's Save Results format; only a plan is written
    Json,  // one JSON document for other programs, in every outcome of a search
};

struct Options {
    QString loadsPath;
    QString containersPath;
    QString outputPath;  // empty or "-": standard output
    QString reportPath;  // the loading list as HTML beside the plan ("-": standard output); empty: none
    double timeLimitSeconds = 60;
    std::optional<std::uint64_t> seed;
    bool help = false;
    bool version = false;
    bool exact = true;    // the exact search beside the random attempts
    bool fewest = false;  // as few containers as possible, with a lower bound
    Format format = Format::Csv;
};

// Whether a path of -o or --report means standard output: "-" (and, for the
// results, no path).
bool isStandardOutput(const QString& path);

// Reads the arguments (without the program name) into options. Returns an
// empty text when they are fine, else what is wrong with them.
QString parseArguments(const QStringList& args, Options& options);

// The text of --help.
QString usageText();

}  // namespace plan

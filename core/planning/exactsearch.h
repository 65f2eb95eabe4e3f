#pragma once
#include <QString>
#include <atomic>
#include <cstdint>
#include <functional>
#include <vector>

#include "core/platform/numconv.h"

// The exact search: finds an assignment of every load to a container that the
// random attempts may miss on tight tables, or proves that none exists.
//
// Input is the tables as numbers: load volumes in table order and the two
// limits of every container in table order. It runs on the caller's thread
// until it has an answer or the cancel flag is set, with one helper thread
// that watches the prover in a forked child process (killed and reaped when
// the search ends; nothing else in the program may reap children blindly).
// It touches no window and no global state of the program.

// The two limits of one container.
struct ExactContainer {
    double volumeLimit = 0;
    // A negative limit is taken as 0: such a container takes no load.
    std::int32_t loadLimit = 0;
};

enum class ExactOutcome {
    Found,       // containerOf / placingOrder hold a verified assignment
    Impossible,  // no assignment exists; reason says why
    Cancelled,   // the cancel flag was set before an answer
    Unknown,     // no answer: numbers without a sound model, a table too large for the
                 // solvers, sums that fit only within the solver's tolerance, a time limit
};

// Why no assignment exists. Load and container numbers are 0-based indexes in
// table order; volumes are the program's own numbers (not widened).
enum class ExactReasonKind {
    None,
    // Load `load` of volume `volume` fits in no container that can take a load.
    LoadTooLarge,
    // Within their volume limits the containers take at most `capacity` of the
    // `loads` loads (each takes no more than its smallest loads that fit).
    TooManyLoads,
    // The total load volume `volume` exceeds the total volume limit `limit` of
    // the containers that can take a load.
    TooMuchVolume,
    // Shown by the solver, with no simpler reason.
    NoAssignment,
};

struct ExactReason {
    ExactReasonKind kind = ExactReasonKind::None;
    std::int32_t load = -1;
    double volume = 0;
    double limit = 0;
    std::int64_t loads = 0;
    std::int64_t capacity = 0;
};

// Which part of the search gave the answer (for benchmarks and tests).
enum class ExactStage { None, Bounds, Constructive, Finder, Prover };

struct ExactResult {
    ExactOutcome outcome = ExactOutcome::Unknown;
    // Found: the container of every load (table order).
    std::vector<std::int32_t> containerOf;
    // Found: for every container its loads in the order of placing. Placing
    // them in this order passes the program's fit test ("limit not less than
    // total plus volume" on doubles, total := volume + total) at every step,
    // so listing them in this order gives the same rows and totals.
    std::vector<std::vector<std::int32_t>> placingOrder;
    // Impossible: why.
    ExactReason reason;
    ExactStage stage = ExactStage::None;
};

struct ExactOptions {
    // The best-fit pass before the solvers (off only to test the solvers).
    bool constructive = true;
    // The two solver strategies: the finder (plain branch and bound, quick to
    // find tight assignments) and the prover (preprocessing and cuts, quick to
    // show that none exists). Both run at once, the first answer wins.
    bool finder = true;
    bool prover = true;
    // Wall-clock limit in seconds for the solver part; 0 means none. Hitting
    // it gives Unknown.
    double seconds = 0;
    // Called once on the search's thread when the solvers start (tests).
    std::function<void()> onSolving;
};

// Runs the exact search. cancel may be null; once it is set (and it stays set)
// the search ends promptly with Cancelled (the solvers poll it at every node and simplex
// iteration, the search's own loops between steps).
ExactResult exactSearch(const std::vector<double>& volumes, const std::vector<ExactContainer>& containers,
                        const std::atomic<bool>* cancel = nullptr, const ExactOptions& options = {});

// True when placingOrder places every load exactly once, no container gets more
// loads than its load limit, and every placement passes the program's fit
// test in that order.
bool verifyPlacement(const std::vector<double>& volumes, const std::vector<ExactContainer>& containers,
                     const std::vector<std::vector<std::int32_t>>& placingOrder);

// The container's loaded volume after placing its loads in order, summed as
// the program sums it.
double placedVolume(const std::vector<double>& volumes, const std::vector<std::int32_t>& order);

// English user-interface texts of the exact search (passed through Translate
// where they are shown).
inline constexpr const char* ExactSearchMenuText = "Exact Search";
inline constexpr const char* NoAssignmentStatusText = "No assignment exists.";

// The English format text of a reason, with its "%s" placeholders.
QString exactReasonFormat(ExactReasonKind kind);

// The one-sentence reason: its format passed through translate, the
// placeholders filled in order with loadName and the numbers in the general
// format of fs.
QString exactReasonText(const ExactReason& reason, const QString& loadName, const plat::FormatSettings& fs,
                        const std::function<QString(const QString&)>& translate);

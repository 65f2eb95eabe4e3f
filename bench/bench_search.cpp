// The searchers against the draw-by-draw kernel, side by side in one run.
//
//   bench_search [seconds] [normal]
//
// For the sample data and for 999 loads x 999 containers: attempts per second
// (wall clock) and CPU time per attempt of the draw-by-draw kernel, of the
// sampler on one thread, and of the searcher pool with one searcher and with
// one per core; then the time to the first complete attempt on the sample
// (median of 51 seeds), draw-by-draw kernel against the pool. Each measurement
// runs for `seconds` (default 3). The pool's searchers run at low priority as
// in the program, unless "normal" is given: on a machine busy with other work
// the low-priority wall figures say little, the CPU figures still hold.
#include <sys/resource.h>

#include <QString>
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <functional>
#include <thread>
#include <vector>

#include "core/engine/searchpool.h"
#include "core/engine/searchsampler.h"
#include "core/tables/tables.h"
#include "support/drawbydraw.h"

namespace {
using Clock = std::chrono::steady_clock;

double seconds(Clock::duration d) {
    return std::chrono::duration<double>(d).count();
}

double cpuSeconds(clockid_t id) {
    timespec ts{};
    clock_gettime(id, &ts);
    return double(ts.tv_sec) + double(ts.tv_nsec) * 1e-9;
}

struct Tables {
    const char* name;
    GridCells s1{tables::kLoadColumns}, s2{tables::kContainerColumns};
    std::int32_t L = 0, C = 0;
};

Tables sample() {
    static const int dims[18][3] = {
        {290, 150, 150}, {140, 130, 75},  {270, 170, 120}, {190, 165, 90},  {200, 105, 90}, {200, 140, 105},
        {210, 120, 75},  {230, 180, 150}, {290, 170, 165}, {215, 215, 160}, {210, 155, 70}, {140, 135, 105},
        {185, 160, 125}, {195, 140, 140}, {220, 170, 165}, {180, 140, 130}, {155, 150, 85}, {170, 140, 85}};
    Tables t;
    t.name = "sample (18 x 7)";
    for (const auto& d : dims) {
        ++t.L;
        t.s1.ref(tables::kLoadName, t.L) = QStringLiteral("BLOCK-%1").arg(t.L, 2, 10, QLatin1Char('0'));
        t.s1.ref(tables::kVolume, t.L) = tables::volumeText(QString::number(d[0]), QString::number(d[1]),
                                                            QString::number(d[2]), plat::FormatSettings{});
    }
    for (t.C = 1; t.C <= 7; ++t.C) {
        t.s2.ref(tables::kContainerName, t.C) = QStringLiteral("Container-%1").arg(t.C);
        t.s2.ref(tables::kVolumeLimit, t.C) = QStringLiteral("10.5");
        t.s2.ref(tables::kLoadLimit, t.C) = QStringLiteral("4");
    }
    t.C = 7;
    return t;
}

// 999 loads of volume 1 and 999 containers taking one each: the budget ends
// nearly every attempt before all are placed, so the search runs on.
Tables large() {
    Tables t;
    t.name = "999 x 999";
    for (int r = 1; r <= 999; ++r) {
        t.s1.ref(tables::kLoadName, r) = QStringLiteral("L%1").arg(r);
        t.s1.ref(tables::kVolume, r) = QStringLiteral("1");
        t.s2.ref(tables::kContainerName, r) = QStringLiteral("C%1").arg(r);
        t.s2.ref(tables::kVolumeLimit, r) = QStringLiteral("1");
        t.s2.ref(tables::kLoadLimit, r) = QStringLiteral("1");
    }
    t.L = t.C = 999;
    return t;
}

struct Rate {
    double attempts = 0, wall = 0, cpu = 0;
    double perSecond() const { return attempts / wall; }
    double cpuMicros() const { return cpu / attempts * 1e6; }
};

void print(const char* what, const Rate& r, const Rate& base) {
    std::printf("  %-28s %12.0f attempts/s  %9.3f us CPU/attempt  x%7.2f wall  x%7.2f CPU\n", what,
                r.perSecond(), r.cpuMicros(), r.perSecond() / base.perSecond(),
                base.cpuMicros() / r.cpuMicros());
}

// Attempts on this thread, one after another, for `limit` seconds.
Rate onThisThread(double limit, const std::function<void()>& attempt) {
    Rate r;
    const double cpu0 = cpuSeconds(CLOCK_THREAD_CPUTIME_ID);
    const auto t0 = Clock::now();
    do {
        for (int i = 0; i < 16; ++i) attempt();
        r.attempts += 16;
    } while (seconds(Clock::now() - t0) < limit);
    r.wall = seconds(Clock::now() - t0);
    r.cpu = cpuSeconds(CLOCK_THREAD_CPUTIME_ID) - cpu0;
    return r;
}

// The pool searching until stopped after `limit` seconds (or its success).
Rate pool(const Tables& t, int searchers, bool low, double limit) {
    Rate r;
    const double cpu0 = cpuSeconds(CLOCK_PROCESS_CPUTIME_ID);
    const auto t0 = Clock::now();
    SearchPool p(t.L, t.C, t.s1, t.s2, plat::FormatSettings{}, 42,
                 {.searchers = searchers,
                  .priority = low ? engine::ThreadPriority::Background : engine::ThreadPriority::Normal});
    p.start();
    p.wait(std::chrono::milliseconds(std::int64_t(limit * 1000)));
    p.stop();
    r.attempts = double(p.outcome().attempts);
    r.wall = seconds(Clock::now() - t0);
    r.cpu = cpuSeconds(CLOCK_PROCESS_CPUTIME_ID) - cpu0;
    return r;
}

void throughput(const Tables& t, double limit, bool low) {
    FixedTableSource source(t.s1, t.s2);
    RandomSource random(7);
    SearchKernel kernel(source, plat::FormatSettings{}, random);
    SearchSampler sampler(source, plat::FormatSettings{}, 7);
    std::printf("%s, %.0f s each:\n", t.name, limit);
    const Rate literal = onThisThread(limit, [&] { kernel.attempt(t.L, t.C); });
    const Rate fast = onThisThread(limit, [&] { sampler.attempt(t.L, t.C); });
    print("draw-by-draw kernel", literal, literal);
    print("sampler, this thread", fast, literal);
    // On the sample an attempt succeeds within milliseconds, which ends the
    // pool: its rate there is the sampler's.
    if (t.L == 999) {
        print("pool, 1 searcher", pool(t, 1, low, limit), literal);
        const int n = SearchPool::defaultSearchers();
        char label[64];
        std::snprintf(label, sizeof label, "pool, %d searchers", n);
        print(label, pool(t, n, low, limit), literal);
    }
}

double median(std::vector<double> v) {
    std::sort(v.begin(), v.end());
    return v[v.size() / 2];
}

void timeToSuccess(const Tables& t, int runs, bool low) {
    std::vector<double> literalMs, poolMs, literalCpu, poolCpu;
    for (int i = 0; i < runs; ++i) {
        const std::uint64_t seed = 1000 + std::uint64_t(i);
        FixedTableSource source(t.s1, t.s2);
        RandomSource random(seed);
        SearchKernel kernel(source, plat::FormatSettings{}, random);
        double cpu0 = cpuSeconds(CLOCK_PROCESS_CPUTIME_ID);
        auto t0 = Clock::now();
        while (!kernel.attempt(t.L, t.C)) {
        }
        literalMs.push_back(seconds(Clock::now() - t0) * 1e3);
        literalCpu.push_back((cpuSeconds(CLOCK_PROCESS_CPUTIME_ID) - cpu0) * 1e3);

        cpu0 = cpuSeconds(CLOCK_PROCESS_CPUTIME_ID);
        t0 = Clock::now();
        SearchPool p(t.L, t.C, t.s1, t.s2, plat::FormatSettings{}, seed,
                     {.priority = low ? engine::ThreadPriority::Background : engine::ThreadPriority::Normal});
        p.start();
        const SearchOutcome out = p.outcome();
        poolMs.push_back(seconds(Clock::now() - t0) * 1e3);
        poolCpu.push_back((cpuSeconds(CLOCK_PROCESS_CPUTIME_ID) - cpu0) * 1e3);
        if (!out.complete) std::fprintf(stderr, "pool run %d did not succeed\n", i);
    }
    std::printf("%s, first complete attempt, median of %d seeds (wall / CPU):\n", t.name, runs);
    std::printf("  draw-by-draw kernel          %9.3f ms / %9.3f ms\n", median(literalMs),
                median(literalCpu));
    std::printf("  pool, %d searchers            %9.3f ms / %9.3f ms   x%.3f of the kernel's wall time\n",
                SearchPool::defaultSearchers(), median(poolMs), median(poolCpu),
                median(poolMs) / median(literalMs));
}
}  // namespace

int main(int argc, char** argv) {
    const double limit = argc > 1 ? std::max(0.2, std::atof(argv[1])) : 3.0;
    const bool low = !(argc > 2 && QString::fromLocal8Bit(argv[2]) == QStringLiteral("normal"));
    std::printf("pool searchers at %s priority; %u cores\n", low ? "low" : "normal",
                std::thread::hardware_concurrency());
    throughput(sample(), limit, low);
    throughput(large(), limit, low);
    timeToSuccess(sample(), 51, low);
    return 0;
}

/*
 * Times a step over several runs, with optional untimed setup before each, and reports median,
 * minimum and maximum in milliseconds.
 */
#include "bench/support/timing.h"

#include <QElapsedTimer>
#include <QVector>
#include <algorithm>
#include <cstdio>

Timing measure(int runs, const std::function<void()>& before, const std::function<void()>& timed) {
    QVector<double> ms;
    for (int i = 0; i < runs; ++i) {
        if (before) before();
        QElapsedTimer t;
        t.start();
        timed();
        ms.append(double(t.nsecsElapsed()) / 1e6);
    }
    std::sort(ms.begin(), ms.end());
    // After sorting, index size/2 is the middle run for odd counts and the upper middle for even
    // ones: 4 runs give the third smallest.
    return {ms[ms.size() / 2], ms.front(), ms.back()};
}

Timing measure(int runs, const std::function<void()>& timed) {
    return measure(runs, {}, timed);
}

void print(const char* what, const Timing& t) {
    std::printf("%-46s median %8.2f ms   min %8.2f   max %8.2f\n", what, t.median, t.min, t.max);
}

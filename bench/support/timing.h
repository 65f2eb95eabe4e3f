#pragma once
// Timing of a step over several runs, for the benchmarks.
#include <functional>

struct Timing {
    double median, min, max;  // milliseconds
};

// Runs before() untimed and then timed(), runs times.
Timing measure(int runs, const std::function<void()>& before, const std::function<void()>& timed);
Timing measure(int runs, const std::function<void()>& timed);

// One line: what was timed and its median, minimum and maximum.
void print(const char* what, const Timing& t);

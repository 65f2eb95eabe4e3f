#pragma once
#include <cstdint>
#include <vector>

#include "core/engine/exactmodel.h"

// The prover's preprocessing and cut rounds can run for a second without
// polling anything, and the solver driver keeps state of its own between
// calls. So the prover runs in a child process: killing it ends it at once.
//
// A sanitizer's runtime is not safe to use in a child forked from a program
// with several threads (its allocator's locks may be held by another thread
// at the fork), so sanitizer builds run the prover in the process itself; it
// then answers a stop only between its stages, which is slower but sound.
#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
inline constexpr bool kProverInChild = false;
#elif defined(__has_feature)
#if __has_feature(address_sanitizer) || __has_feature(thread_sanitizer)
inline constexpr bool kProverInChild = false;
#else
inline constexpr bool kProverInChild = true;
#endif
#else
inline constexpr bool kProverInChild = true;
#endif

// One prover round (solveRound with SolverStrategy::Prover) in a child
// process forked from the calling thread. A raised stop kills the child at
// once and gives no answer; so does a child that did not end normally after
// writing its whole answer. The child is reaped before this returns (nothing
// else in the program may reap children blindly).
SolverRound solveProverRoundInChild(const std::vector<double>& volumes, const SolverTables& tables,
                                    const std::vector<std::vector<std::int32_t>>& forbiddenSets,
                                    const std::vector<std::int32_t>& forbiddenIn, const SolverStop& stop);

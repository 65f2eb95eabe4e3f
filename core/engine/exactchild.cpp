/*
 * Runs one prover round in a forked child and reads its answer back over a pipe, so that a stop
 * can end the prover by killing the process. The parent polls the answer pipe together with a wake
 * pipe that a stop callback writes to, and reads until end of file, a stop or a poll error. The
 * child writes one message of 32-bit words and exits. A forked child is always reaped, and its
 * bytes count only when it exited with status 0 and the message has one of the two valid shapes.
 */
#include "core/engine/exactchild.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstring>

namespace {

// Writes all of `size` bytes; false when the pipe broke.
bool writeAll(int fd, const char* data, size_t size) {
    // A short write advances the pointer and writes the rest. EINTR retries, and any other failure
    // or a zero-byte write returns false.
    while (size > 0) {
        const ssize_t w = ::write(fd, data, size);
        if (w < 0 && errno == EINTR) continue;
        if (w <= 0) return false;
        data += w;
        size -= size_t(w);
    }
    return true;
}

// The child: one prover round, its answer as 32-bit words on the pipe
// (1: infeasible; 2 and the container of every load: an assignment; 0:
// nothing), then _exit.
[[noreturn]] void proveInChild(int out, pid_t parent, const std::vector<double>& volumes,
                               const SolverTables& p,
                               const std::vector<std::vector<std::int32_t>>& forbiddenSets,
                               const std::vector<std::int32_t>& forbiddenIn, const SolverStop& stop) {
    // A prover must not outlive a program that crashed or was killed.
    ::prctl(PR_SET_PDEATHSIG, SIGKILL);
    // If the parent died before prctl took effect, no death signal will come, so the child leaves
    // at once with status 1, which the parent would count as no answer.
    if (::getppid() != parent) ::_exit(1);
    // Only the deadline is passed on, because a raised stop is answered by the parent killing the
    // child.
    SolverStop deadlineOnly;
    deadlineOnly.deadline = stop.deadline;
    const SolverRound r =
        solveRound(SolverStrategy::Prover, volumes, p, forbiddenSets, forbiddenIn, deadlineOnly);
    std::vector<std::int32_t> message;
    // For example, 3 loads placed in containers 0, 2 and 1 are sent as the words {2, 0, 2, 1}.
    // Infeasible is sent as {1}, and no result as {0}.
    message.push_back(r.infeasible ? 1 : r.containerOf ? 2 : 0);
    if (r.containerOf) message.insert(message.end(), r.containerOf->begin(), r.containerOf->end());
    // A failed write is ignored, because the parent then gets too few words and gives no answer.
    writeAll(out, reinterpret_cast<const char*>(message.data()), message.size() * sizeof(std::int32_t));
    ::_exit(0);
}

}  // namespace

SolverRound solveProverRoundInChild(const std::vector<double>& volumes, const SolverTables& p,
                                    const std::vector<std::vector<std::int32_t>>& forbiddenSets,
                                    const std::vector<std::int32_t>& forbiddenIn, const SolverStop& stop) {
    SolverRound out;
    int fds[2], wake[2];
    // A stop that is already raised, or a failed pipe, gives an empty round without forking.
    if (stop.raised() || ::pipe2(fds, O_CLOEXEC) != 0) return out;
    // The wake pipe is non-blocking so that the stop callback's write cannot block the thread that
    // raises the stop.
    if (::pipe2(wake, O_CLOEXEC | O_NONBLOCK) != 0) {
        ::close(fds[0]);
        ::close(fds[1]);
        return out;
    }
    // This is taken before the fork so that the child can check that its parent is still this
    // process.
    const pid_t parent = ::getpid();
    const pid_t pid = ::fork();
    if (pid == 0) {
        ::close(fds[0]);
        ::close(wake[0]);
        ::close(wake[1]);
        proveInChild(fds[1], parent, volumes, p, forbiddenSets, forbiddenIn, stop);
    }
    ::close(fds[1]);
    std::vector<char> bytes;
    bool killed = false;
    if (pid > 0) {
        // A stop wakes the wait below at once, from whichever thread asks for it.
        const std::stop_callback onStop(stop.stop, [w = wake[1]] {
            const char c = 1;
            (void)!::write(w, &c, 1);
        });
        for (;;) {
            if (stop.raised()) {
                ::kill(pid, SIGKILL);
                killed = true;
                break;
            }
            int timeout = -1;
            if (stop.deadline) {
                const auto left = std::chrono::ceil<std::chrono::milliseconds>(
                    *stop.deadline - std::chrono::steady_clock::now());
                // The time left is rounded up to whole milliseconds and clamped to a day so that
                // it fits in an int. With no deadline, the timeout of -1 makes poll wait without
                // limit.
                timeout = int(std::clamp<std::int64_t>(left.count(), 0, 86'400'000));
            }
            pollfd pfd[2] = {{fds[0], POLLIN, 0}, {wake[0], POLLIN, 0}};
            const int ready = ::poll(pfd, 2, timeout);
            if (ready < 0 && errno != EINTR) break;
            // A timeout, an interrupted poll or a wake byte alone goes back to the stop check.
            if (ready <= 0 || !(pfd[0].revents & (POLLIN | POLLHUP | POLLERR))) continue;
            char buffer[65536];
            const ssize_t got = ::read(fds[0], buffer, sizeof buffer);
            if (got < 0 && errno == EINTR) continue;
            // End of file, when the child has closed its end, or a read error ends the wait.
            if (got <= 0) break;
            bytes.insert(bytes.end(), buffer, buffer + got);
        }
    }
    ::close(fds[0]);
    ::close(wake[0]);
    ::close(wake[1]);
    // A failed fork leaves no child to reap.
    if (pid < 0) return out;
    int status = 0;
    // The wait is retried on EINTR so that the child is reaped even when a signal interrupts the
    // wait.
    while (::waitpid(pid, &status, 0) < 0 && errno == EINTR) {
    }
    // Only a child that ended normally after writing its whole answer counts.
    if (killed || !WIFEXITED(status) || WEXITSTATUS(status) != 0 ||
        bytes.size() % sizeof(std::int32_t) != 0 || bytes.empty())
        return out;
    std::vector<std::int32_t> message(bytes.size() / sizeof(std::int32_t));
    std::memcpy(message.data(), bytes.data(), bytes.size());
    // Any other shape, including a leading 0 word or a wrong length, gives an empty round.
    if (message[0] == 1 && message.size() == 1) {
        out.infeasible = true;
    } else if (message[0] == 2 && message.size() == size_t(p.n) + 1) {
        std::vector<std::int32_t> containerOf(message.begin() + 1, message.end());
        // Container numbers are checked against the table's range before the answer is handed out
        // as indexes.
        for (std::int32_t c : containerOf)
            if (c < 0 || c >= p.m) return out;
        out.containerOf = std::move(containerOf);
    }
    return out;
}

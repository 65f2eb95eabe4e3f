#pragma once
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <mutex>
#include <stop_token>
#include <thread>
#include <utility>

// How the search engine runs its threads: every one is a std::jthread (it
// asks its body to stop and joins when it goes), every stop is a
// std::stop_token, and every wait that another thread may end early is a
// wait on a Wakeup, never a sleep.
namespace engine {

// How a search thread shares the machine with the program's window.
enum class ThreadPriority {
    Normal,      // loadrix-plan: the search is the job in the foreground
    Background,  // the window's calculation: the window's thread keeps the upper hand
};

// Puts the calling thread into the idle scheduling class, where it runs only
// on a core nobody else wants, so that a waking window thread takes its core
// at once; where the class is refused, the lowest priority (nice 19). Per
// thread on Linux; a process forked from the thread inherits it.
void lowerThisThreadsPriority();

// A thread running body(stop_token) at the given priority.
template <class Body>
std::jthread startThread(ThreadPriority priority, Body&& body) {
    return std::jthread([priority, body = std::forward<Body>(body)](std::stop_token stop) mutable {
        if (priority == ThreadPriority::Background) lowerThisThreadsPriority();
        body(std::move(stop));
    });
}

// A wake-up call between threads: notify() ends every wait in progress and
// the next wait of anyone who has not seen it yet. Waiters pass the count they
// have seen and get the new one back.
class Wakeup {
public:
    void notify() {
        {
            std::lock_guard lock(mutex_);
            ++count_;
        }
        changed_.notify_all();
    }

    std::uint64_t count() const {
        std::lock_guard lock(mutex_);
        return count_;
    }

    // Waits until the count differs from `seen`, `until` has come, or a stop
    // is requested through `stop`; returns the count then.
    template <class Clock, class Duration>
    std::uint64_t waitUntil(std::uint64_t seen, std::chrono::time_point<Clock, Duration> until,
                            std::stop_token stop = {}) {
        std::unique_lock lock(mutex_);
        const auto woken = [&] { return count_ != seen; };
        if (until == std::chrono::time_point<Clock, Duration>::max())
            changed_.wait(lock, stop, woken);
        else
            changed_.wait_until(lock, stop, until, woken);
        return count_;
    }

private:
    mutable std::mutex mutex_;
    std::condition_variable_any changed_;
    std::uint64_t count_ = 0;
};

// A stop source that also stops when another token does: the searches'
// own "stop" (an answer is in, the search is being replaced) beside their
// owner's.
class LinkedStop {
public:
    explicit LinkedStop(const std::stop_token& outer) : link_(outer, Forward{&source_}) {}
    LinkedStop(const LinkedStop&) = delete;
    LinkedStop& operator=(const LinkedStop&) = delete;

    std::stop_token token() const { return source_.get_token(); }
    void requestStop() { source_.request_stop(); }
    bool stopRequested() const { return source_.stop_requested(); }

private:
    struct Forward {
        std::stop_source* to;
        void operator()() const { to->request_stop(); }
    };
    std::stop_source source_;
    std::stop_callback<Forward> link_;
};

}  // namespace engine

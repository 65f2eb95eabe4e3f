#pragma once
// Test support: name lookups of the host kHangingHost hang until released.
// This file defines getaddrinfo for the executable that includes it (include
// it in one source file only): the web client's own lookup thread then calls
// this one, and every other name goes on to the system's resolver.
#include <dlfcn.h>
#include <netdb.h>

#include <condition_variable>
#include <cstring>
#include <mutex>

// Under the ".test" domain, which no resolver ever answers for.
inline constexpr char kHangingHost[] = "lookup-hangs.test";

struct HangingLookup {
    std::mutex mutex;
    std::condition_variable cv;
    int waiting = 0;  // lookups of kHangingHost now hanging
    bool released = false;

    static HangingLookup& instance() {
        static HangingLookup* lookup = new HangingLookup;  // outlives threads still inside
        return *lookup;
    }
    int hanging() {
        const std::lock_guard<std::mutex> lock(mutex);
        return waiting;
    }
    // Lookups of kHangingHost hang from now on (again).
    void arm() {
        const std::lock_guard<std::mutex> lock(mutex);
        released = false;
    }
    // Lets every hanging lookup fail now, and later ones at once.
    void release() {
        const std::lock_guard<std::mutex> lock(mutex);
        released = true;
        cv.notify_all();
    }
};

extern "C" int getaddrinfo(const char* node, const char* service, const struct addrinfo* hints,
                           struct addrinfo** res) {
    if (node && std::strcmp(node, kHangingHost) == 0) {
        HangingLookup& h = HangingLookup::instance();
        std::unique_lock<std::mutex> lock(h.mutex);
        ++h.waiting;
        h.cv.wait(lock, [&h] { return h.released; });
        --h.waiting;
        if (res) *res = nullptr;
        return EAI_NONAME;
    }
    using Fn = int (*)(const char*, const char*, const struct addrinfo*, struct addrinfo**);
    static const Fn next = reinterpret_cast<Fn>(dlsym(RTLD_NEXT, "getaddrinfo"));
    return next(node, service, hints, res);
}

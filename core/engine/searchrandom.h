#pragma once
#include <chrono>
#include <cstdint>
#include <random>

// The searchers' generator: xoshiro256** seeded through splitmix64. Small and
// fast, with no state shared between threads; every searcher owns one.
class SearchRandom {
public:
    explicit SearchRandom(std::uint64_t seed) {
        for (std::uint64_t& word : s_) word = splitMix(seed);
    }

    // A seed for the i-th of several generators derived from one seed, so
    // that each searcher draws its own sequence.
    static std::uint64_t derive(std::uint64_t seed, std::uint64_t i) {
        std::uint64_t x = seed ^ (0x9e3779b97f4a7c15ull * (i + 1));
        return splitMix(x);
    }

    // A seed that differs from run to run: the system's random device and
    // the clock.
    static std::uint64_t freshSeed() {
        std::random_device rd;
        const auto now = std::uint64_t(std::chrono::high_resolution_clock::now().time_since_epoch().count());
        return (std::uint64_t(rd()) << 32) ^ rd() ^ now;
    }

    std::uint64_t next() {
        const std::uint64_t result = rotl(s_[1] * 5, 7) * 9;
        const std::uint64_t t = s_[1] << 17;
        s_[2] ^= s_[0];
        s_[3] ^= s_[1];
        s_[1] ^= s_[2];
        s_[0] ^= s_[3];
        s_[2] ^= t;
        s_[3] = rotl(s_[3], 45);
        return result;
    }

    // Uniform in 0..n-1 for n >= 1, without bias (multiply and reject).
    std::uint32_t below(std::uint32_t n) {
        std::uint64_t m = (next() >> 32) * n;
        auto low = std::uint32_t(m);
        if (low < n) {
            const std::uint32_t threshold = (0u - n) % n;
            while (low < threshold) {
                m = (next() >> 32) * n;
                low = std::uint32_t(m);
            }
        }
        return std::uint32_t(m >> 32);
    }

    // Uniform in (0, 1], on a grid of 2^-53.
    double unitOpenClosed() { return double((next() >> 11) + 1) * 0x1.0p-53; }

private:
    static std::uint64_t rotl(std::uint64_t x, int k) { return (x << k) | (x >> (64 - k)); }
    static std::uint64_t splitMix(std::uint64_t& x) {
        std::uint64_t z = (x += 0x9e3779b97f4a7c15ull);
        z = (z ^ (z >> 30)) * 0xbf58476d1ce4e5b9ull;
        z = (z ^ (z >> 27)) * 0x94d049bb133111ebull;
        return z ^ (z >> 31);
    }

    std::uint64_t s_[4];
};

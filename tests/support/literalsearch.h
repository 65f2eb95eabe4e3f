#pragma once
// The allocation search exactly as it is described, draw by draw: the oracle
// the fast searchers are measured against. Deliberately plain and separate
// from the program's code (its own generator, its own arithmetic). Its
// generator is splitmix64: a draw costs little, and the oracle makes ten
// thousand draws per attempt.
#include <cstdint>
#include <vector>

namespace literal {

struct Box {
    double maxVolume = 0;
    std::int32_t maxBlocks = 0;
};

struct Attempt {
    bool complete = false;
    std::vector<std::int32_t> order;                  // load numbers, order of placing
    std::vector<std::vector<std::int32_t>> contents;  // per container, load numbers in slot order
    std::vector<double> totalVolume;                  // per container
};

class Search {
public:
    // volumes[b] for load b = 1..L (volumes[0] unused).
    Search(std::vector<double> volumes, std::vector<Box> boxes, std::uint64_t seed)
        : volumes_(std::move(volumes)), boxes_(std::move(boxes)), state_(seed) {}

    Attempt attempt() {
        constexpr std::int64_t budget = 10000;
        const auto L = std::int32_t(volumes_.size() - 1);
        const auto C = std::int32_t(boxes_.size());
        Attempt a;
        a.contents.assign(size_t(C), {});
        a.totalVolume.assign(size_t(C), 0.0);
        std::vector<char> placed(size_t(L) + 1, 0);
        std::vector<std::int32_t> count(size_t(C), 0);  // loadCount
        std::int64_t k = 0;
        for (;;) {
            std::int32_t b, c;
            do {
                ++k;
                b = draw(L);
            } while (!(k > budget || !placed[size_t(b)]));
            do {
                ++k;
                c = draw(C);
            } while (!(k > budget || count[size_t(c - 1)] != boxes_[size_t(c - 1)].maxBlocks));
            if (k > budget) break;
            const double v = volumes_[size_t(b)];
            if (boxes_[size_t(c - 1)].maxVolume >= a.totalVolume[size_t(c - 1)] + v) {
                a.contents[size_t(c - 1)].push_back(b);
                ++count[size_t(c - 1)];
                a.totalVolume[size_t(c - 1)] = v + a.totalVolume[size_t(c - 1)];
                placed[size_t(b)] = 1;
                a.order.push_back(b);
            }
        }
        a.complete = std::int32_t(a.order.size()) == L;
        return a;
    }

    std::uint64_t next() {
        std::uint64_t z = (state_ += 0x9e3779b97f4a7c15ull);
        z = (z ^ (z >> 30)) * 0xbf58476d1ce4e5b9ull;
        z = (z ^ (z >> 27)) * 0x94d049bb133111ebull;
        return z ^ (z >> 31);
    }
    // Uniform in 1..n: the high bits of a 64 x 64 bit product, rejecting
    // the few values that would favour some results.
    std::int32_t draw(std::int32_t n) {
        const auto range = std::uint64_t(n);
        unsigned __int128 m = static_cast<unsigned __int128>(next()) * range;
        if (std::uint64_t(m) < range) {
            const std::uint64_t limit = (0 - range) % range;  // 2^64 mod n
            while (std::uint64_t(m) < limit) m = static_cast<unsigned __int128>(next()) * range;
        }
        return std::int32_t(m >> 64) + 1;
    }

private:
    std::vector<double> volumes_;
    std::vector<Box> boxes_;
    std::uint64_t state_;
};

}  // namespace literal

/*
 * Seeds a Mersenne Twister, sizes the cell grid from pixels, and moves up to kMaxStreams streams.
 * setUpGrid has to come before tick, since addStream does nothing while there are no columns. Each
 * tick draws every stream (tail erase, trail, head), steps the due ones down, then calls endTick.
 */
#include "core/about/rain.h"

#include <algorithm>
#include <chrono>

namespace rain {

namespace {
Rgb tinted(int level) {
    // A green with a touch of red and blue, scaled to the level.
    return {level * 150 / 255, level, level * 100 / 255};
}
}  // namespace

Rgb headColour(int brightness) {
    // Brightness 99 gives level 252, so {148, 252, 98}.
    return tinted(brightness * 255 / 100);
}

Rgb trailColour(int brightness) {
    // A third of the head's level: brightness 99 gives 84, so {49, 84, 32}.
    return tinted(brightness * 255 / 100 / 3);
}

int tailEraseRow(int row, int rows) {
    const int ring = rows + 1;
    // With rows 30 and head row 10, e is -30, and -30 % 31 + 31 gives row 1.
    int e = row - kTailLength;
    if (e < 0 && ring > 0) {
        // Same result as adding the ring until e is not negative.
        e %= ring;
        if (e < 0) e += ring;
    }
    return e;
}

int streamCountFor(int columns) {
    return std::clamp(2 * columns, 0, kMaxStreams);
}

MatrixRain::MatrixRain(std::uint64_t seed) {
    if (seed == 0) {
        std::random_device rd;
        const auto now =
            static_cast<std::uint64_t>(std::chrono::high_resolution_clock::now().time_since_epoch().count());
        seed = (static_cast<std::uint64_t>(rd()) << 32) ^ now;
    }
    // Both halves of the seed feed the sequence, so an equal nonzero seed repeats the rain.
    std::seed_seq seq{static_cast<std::uint32_t>(seed), static_cast<std::uint32_t>(seed >> 32)};
    rng_.seed(seq);
}

int MatrixRain::random(int k) {
    if (k <= 0) return 0;
    return std::uniform_int_distribution<int>(0, k - 1)(rng_);
}

void MatrixRain::setUpGrid(int pixelWidth, int pixelHeight) {
    columns_ = gridColumns(std::max(0, pixelWidth));
    rows_ = gridRows(std::max(0, pixelHeight));
    restartStreams();
}

void MatrixRain::restartStreams() {
    streamCount_ = 0;
    for (int i = 0; i < 2 * columns_; ++i) addStream();
}

void MatrixRain::addStream() {
    if (streamCount_ >= kMaxStreams || columns_ <= 0) return;
    Stream& s = streams_[static_cast<std::size_t>(streamCount_)];
    // Streams i and i + columns share a column: 80 columns get 160 streams, two in each.
    s.column = streamCount_ % columns_;
    s.row = random(rows_);
    s.speed = random(3) + 1;
    s.brightness = random(100);
    ++streamCount_;
}

void MatrixRain::drawStream(RainSurface& surface, const Stream& s, int c) const {
    surface.eraseCell(s.column, tailEraseRow(s.row, rows_));
    if (s.row > 0) surface.drawChar(s.column, s.row - 1, c, s.brightness, false);
    surface.drawChar(s.column, s.row, c, s.brightness, true);
}

void MatrixRain::tick(RainSurface& surface) {
    for (int i = 0; i < streamCount_; ++i) {
        Stream& s = streams_[static_cast<std::size_t>(i)];
        const int c = random(charCount_);
        drawStream(surface, s, c);
        // Every stream draws on each tick, but one of speed 3 moves only on ticks 0, 3, 6 and so
        // on.
        if (tickNumber_ % s.speed != 0) continue;
        s.row += 1;
        // A head past rows + 1 restarts at the top in the same column, with a new speed and
        // brightness.
        if (s.row > rows_ + 1) {
            s.row = 0;
            s.speed = random(3) + 1;
            s.brightness = random(100);
        }
    }
    surface.endTick();
    // Wraps like a 32-bit counter instead of overflowing after years on screen.
    tickNumber_ = static_cast<int>(static_cast<std::uint32_t>(tickNumber_) + 1u);
}

}  // namespace rain

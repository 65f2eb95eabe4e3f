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
    return tinted(brightness * 255 / 100);
}

Rgb trailColour(int brightness) {
    return tinted(brightness * 255 / 100 / 3);
}

int tailEraseRow(int row, int matrixHeight) {
    const int ring = matrixHeight + 1;
    int e = row - kTailLength;
    if (e < 0 && ring > 0) {
        // Same result as adding the ring until e is not negative.
        e %= ring;
        if (e < 0) e += ring;
    }
    return e;
}

int streamCount(int matrixWidth) {
    return std::clamp(2 * matrixWidth, 0, kMaxDrops);
}

MatrixRain::MatrixRain(std::uint64_t seed) {
    if (seed == 0) {
        std::random_device rd;
        const auto now =
            static_cast<std::uint64_t>(std::chrono::high_resolution_clock::now().time_since_epoch().count());
        seed = (static_cast<std::uint64_t>(rd()) << 32) ^ now;
    }
    std::seed_seq seq{static_cast<std::uint32_t>(seed), static_cast<std::uint32_t>(seed >> 32)};
    rng_.seed(seq);
}

int MatrixRain::Random(int k) {
    if (k <= 0) return 0;
    return std::uniform_int_distribution<int>(0, k - 1)(rng_);
}

void MatrixRain::SetupMatrix(int bitmapWidth, int bitmapHeight) {
    matrixWidth_ = gridColumns(std::max(0, bitmapWidth));
    matrixHeight_ = gridRows(std::max(0, bitmapHeight));
    InitDrops();
}

void MatrixRain::InitDrops() {
    dropCount_ = 0;
    for (int i = 0; i < 2 * matrixWidth_; ++i) AddDrop();
}

void MatrixRain::AddDrop() {
    if (dropCount_ >= kMaxDrops || matrixWidth_ <= 0) return;
    TDrop& d = drops_[static_cast<std::size_t>(dropCount_)];
    d.Column = dropCount_ % matrixWidth_;
    d.Row = Random(matrixHeight_);
    d.Speed = Random(3) + 1;
    d.Brightness = Random(100);
    ++dropCount_;
}

void MatrixRain::DrawDropChar(RainSurface& surface, const TDrop& d, int c) const {
    surface.eraseCell(d.Column, tailEraseRow(d.Row, matrixHeight_));
    if (d.Row > 0) surface.drawChar(d.Column, d.Row - 1, c, d.Brightness, false);
    surface.drawChar(d.Column, d.Row, c, d.Brightness, true);
}

void MatrixRain::UpdateMatrix(RainSurface& surface) {
    for (int i = 0; i < dropCount_; ++i) {
        TDrop& d = drops_[static_cast<std::size_t>(i)];
        const int c = Random(charCount_);
        DrawDropChar(surface, d, c);
        if (matrixTick_ % d.Speed != 0) continue;
        d.Row += 1;
        if (d.Row > matrixHeight_ + 1) {
            d.Row = 0;
            d.Speed = Random(3) + 1;
            d.Brightness = Random(100);
        }
    }
    surface.endTick();
    // Wraps like a 32-bit counter instead of overflowing after years on screen.
    matrixTick_ = static_cast<int>(static_cast<std::uint32_t>(matrixTick_) + 1u);
}

}  // namespace rain

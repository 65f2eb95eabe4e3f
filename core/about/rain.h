#pragma once
// The character rain of the about window: streams of letters falling down a
// grid of 8 x 12 pixel cells. Plain arithmetic and state, no window: the
// widget supplies a surface that erases cells and draws characters.
#include <array>
#include <cstdint>
#include <random>

namespace rain {

inline constexpr int kMaxDrops = 5000;
inline constexpr int kCharWidth = 8;
inline constexpr int kCharHeight = 12;
// How many rows behind its head a stream erases its tail.
inline constexpr int kTailLength = 40;

// One falling stream.
struct TDrop {
    int Column = 0;      // grid column, fixed for the life of the stream
    int Row = 0;         // row of the head, 0 to matrixHeight + 1
    int Speed = 1;       // the head moves one row every Speed ticks (1 to 3)
    int Brightness = 0;  // percent, 0 to 99
};

struct Rgb {
    int red = 0, green = 0, blue = 0;
    friend bool operator==(const Rgb&, const Rgb&) = default;
};

// Colour of a stream's head and of the character just behind it.
Rgb headColour(int brightness);
Rgb trailColour(int brightness);

// The row whose cell a stream with its head in row erases: kTailLength rows
// behind the head on a ring of matrixHeight + 1 rows.
int tailEraseRow(int row, int matrixHeight);

// Number of streams a grid of matrixWidth columns gets: two per column, at
// most kMaxDrops.
int streamCount(int matrixWidth);

// Grid columns and rows for a surface of the given pixel size.
inline int gridColumns(int pixelWidth) {
    return pixelWidth / kCharWidth;
}
inline int gridRows(int pixelHeight) {
    return pixelHeight / kCharHeight;
}

// Where the streams draw.
class RainSurface {
public:
    virtual ~RainSurface() = default;
    // Paints the cell black.
    virtual void eraseCell(int column, int row) = 0;
    // Draws character charIndex of the character set over the cell on a
    // black background, in the head or the trail colour of brightness.
    virtual void drawChar(int column, int row, int charIndex, int brightness, bool head) = 0;
    // Every stream of the tick has drawn.
    virtual void endTick() {}
};

class MatrixRain {
public:
    // seed 0 picks a fresh seed from the system's entropy and the clock.
    explicit MatrixRain(std::uint64_t seed = 0);

    // Size of the character set the characters are picked from.
    void setCharCount(int n) { charCount_ = n; }
    int charCount() const { return charCount_; }

    // Sizes the grid from a surface of bitmapWidth x bitmapHeight pixels and
    // starts the streams anew. MatrixTick is kept.
    void SetupMatrix(int bitmapWidth, int bitmapHeight);
    void InitDrops();
    void AddDrop();
    // One animation tick: every stream draws, the due ones step down.
    void UpdateMatrix(RainSurface& surface);
    // Draws stream d with character c: tail erase, trail, head.
    void DrawDropChar(RainSurface& surface, const TDrop& d, int c) const;

    // Uniform integer in 0 .. k-1 (0 when k <= 0).
    int Random(int k);

    int matrixWidth() const { return matrixWidth_; }
    int matrixHeight() const { return matrixHeight_; }
    int DropCount() const { return dropCount_; }
    int MatrixTick() const { return matrixTick_; }
    void setMatrixTick(int tick) { matrixTick_ = tick; }
    TDrop& drop(int i) { return drops_[static_cast<std::size_t>(i)]; }
    const TDrop& drop(int i) const { return drops_[static_cast<std::size_t>(i)]; }

private:
    std::array<TDrop, kMaxDrops> drops_{};
    int dropCount_ = 0;
    int matrixTick_ = 0;
    int matrixWidth_ = 0;
    int matrixHeight_ = 0;
    int charCount_ = 3;
    std::mt19937 rng_;
};

}  // namespace rain

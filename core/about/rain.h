#pragma once
// The character rain of the about window: streams of letters falling down a
// grid of 8 x 12 pixel cells. Plain arithmetic and state, no window: the
// widget supplies a surface that erases cells and draws characters.
#include <array>
#include <cstdint>
#include <random>

namespace rain {

inline constexpr int kMaxStreams = 5000;  // kMaxDrops
inline constexpr int kCharWidth = 8;
inline constexpr int kCharHeight = 12;
// How many rows behind its head a stream erases its tail.
inline constexpr int kTailLength = 40;

// One falling stream.
struct Stream {          // TDrop
    int column = 0;      // grid column, fixed for the life of the stream
    int row = 0;         // row of the head, 0 to rows + 1
    int speed = 1;       // the head moves one row every speed ticks (1 to 3)
    int brightness = 0;  // percent, 0 to 99
};

struct Rgb {
    int red = 0, green = 0, blue = 0;
    friend bool operator==(const Rgb&, const Rgb&) = default;
};

// Colour of a stream's head and of the character just behind it.
Rgb headColour(int brightness);
Rgb trailColour(int brightness);

// The row whose cell a stream with its head in row erases: kTailLength rows
// behind the head on a ring of rows + 1 rows.
int tailEraseRow(int row, int rows);

// Number of streams a grid with that many columns gets: two per column, at
// most kMaxStreams.
int streamCountFor(int columns);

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

    // Sizes the grid from a surface of pixelWidth x pixelHeight pixels and
    // starts the streams anew. The tick number is kept.
    void setUpGrid(int pixelWidth, int pixelHeight);  // SetupMatrix
    // Two streams per column again, at random rows, speeds and brightness.
    void restartStreams();  // InitDrops
    void addStream();       // AddDrop
    // One animation tick: every stream draws, the due ones step down.
    void tick(RainSurface& surface);  // UpdateMatrix
    // Draws stream s with character c: tail erase, trail, head.
    void drawStream(RainSurface& surface, const Stream& s, int c) const;  // DrawDropChar

    // Uniform integer in 0 .. k-1 (0 when k <= 0).
    int random(int k);

    int columns() const { return columns_; }
    int rows() const { return rows_; }
    int streamCount() const { return streamCount_; }
    // Ticks since the rain started; a stream of speed s steps when it is a
    // multiple of s.
    int tickNumber() const { return tickNumber_; }  // MatrixTick
    void setTickNumber(int tick) { tickNumber_ = tick; }
    Stream& stream(int i) { return streams_[static_cast<std::size_t>(i)]; }
    const Stream& stream(int i) const { return streams_[static_cast<std::size_t>(i)]; }

private:
    std::array<Stream, kMaxStreams> streams_{};
    int streamCount_ = 0;
    int tickNumber_ = 0;
    int columns_ = 0;
    int rows_ = 0;
    int charCount_ = 3;
    std::mt19937 rng_;
};

}  // namespace rain

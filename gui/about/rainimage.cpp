/*
 * Keeps a window-sized RGB32 image that the rain draws into one character cell at a time. reset()
 * sizes the image for the device pixel ratio and then clears it. When the ratio, font or
 * characters change, it first renders every character once, at 100 brightness steps in a trail and
 * a head colour, into one flat glyph table. During a tick, drawChar() and eraseCell() only record
 * a glyph pointer per cell and set a dirty bit. endTick() walks the dirty bits row by row, keeps
 * the cells whose pointer differs from the one shown, and copies those glyphs into the image.
 * Until clear() has sized the grid, its row and column counts are zero and add() ignores every
 * cell.
 */
#include "gui/about/rainimage.h"

#include <sys/mman.h>

#include <QPainter>
#include <algorithm>
#include <bit>
#include <cmath>
#include <cstdlib>
#include <cstring>

namespace {
// A large image is written at scattered places each tick; on huge pages its
// writes need far fewer address translations.
QImage allocateImage(const QSize& size) {
    // 2 << 20 is 2 MiB. Smaller images take the ordinary QImage allocation.
    constexpr std::size_t kHuge = std::size_t{2} << 20;
    const auto bpl = static_cast<qsizetype>(size.width()) * 4;
    const std::size_t bytes = static_cast<std::size_t>(bpl) * static_cast<std::size_t>(size.height());
    if (size.isEmpty() || bytes < kHuge) return QImage(size, QImage::Format_RGB32);
    // aligned_alloc needs a size that is a multiple of the alignment. For 1920x1080, bpl is 7680
    // and bytes is 8,294,400, which rounds up to four units: 8,388,608.
    const std::size_t rounded = (bytes + kHuge - 1) / kHuge * kHuge;
    void* data = std::aligned_alloc(kHuge, rounded);
    if (!data) return QImage(size, QImage::Format_RGB32);
    // Only a hint; its result is not checked, and the image works the same without huge pages.
    madvise(data, rounded, MADV_HUGEPAGE);
    // The image wraps the buffer in place. The cleanup function frees it once the last QImage
    // sharing that data is destroyed.
    return QImage(
        static_cast<uchar*>(data), size.width(), size.height(), bpl, QImage::Format_RGB32,
        [](void* p) { std::free(p); }, data);
}
}  // namespace

void RainImage::reset(const QSize& logicalSize, qreal dpr, const QFont& font, const QString& chars) {
    if (dpr <= 0) dpr = 1;
    // Rounded to whole device pixels: 801x600 at 1.25 gives 1001x750.
    const QSize device(static_cast<int>(std::lround(logicalSize.width() * dpr)),
                       static_cast<int>(std::lround(logicalSize.height() * dpr)));
    // When size and ratio are unchanged, the existing buffer is reused and only cleared.
    if (image_.size() != device || image_.devicePixelRatio() != dpr) {
        image_ = allocateImage(device);
        image_.setDevicePixelRatio(dpr);
    }
    // This must run before clear(), which divides the image by the cell size that renderGlyphs()
    // sets.
    if (dpr != glyphDpr_ || font != glyphFont_ || chars != glyphChars_) renderGlyphs(dpr, font, chars);
    clear();
}

void RainImage::clear() {
    image_.fill(Qt::black);
    // Ceiling division gives a partial cell at the edge its own column. Width 1001 with cells 10
    // wide gives 101 columns; the last is 1 pixel wide and is clipped by putCell().
    gridColumns_ = (image_.width() + cellW_ - 1) / cellW_;
    gridRows_ = (image_.height() + cellH_ - 1) / cellH_;
    const std::size_t cells = static_cast<std::size_t>(gridColumns_) * static_cast<std::size_t>(gridRows_);
    // All null matches the black image just filled, so nothing is written until a cell gets a
    // glyph.
    shown_.assign(cells, nullptr);
    pending_.assign(cells, nullptr);
    // One 64-bit word per 64 columns in each row, so 101 columns need 2 words.
    dirtyWords_ = (gridColumns_ + 63) / 64;
    dirty_.assign(static_cast<std::size_t>(dirtyWords_) * static_cast<std::size_t>(gridRows_), 0);
    // Each cell's bit yields at most one write per tick, so endTick() never grows this vector.
    writes_.resize(cells);
}

void RainImage::add(int column, int row, const quint32* src) {
    // Cells outside the image are never seen.
    if (column < 0 || row < 0 || column >= gridColumns_ || row >= gridRows_) return;
    const auto cell = static_cast<std::size_t>(row) * static_cast<std::size_t>(gridColumns_) +
                      static_cast<std::size_t>(column);
    // Later calls for a cell overwrite earlier ones, as drawing in order would.
    pending_[cell] = src;
    // Column 70 sets bit 6 of word 1 in its row.
    dirty_[static_cast<std::size_t>(row) * static_cast<std::size_t>(dirtyWords_) +
           static_cast<std::size_t>(column / 64)] |= quint64{1} << (column % 64);
}

void RainImage::endTick() {
    // Which cells change, in memory order.
    std::size_t n = 0;
    for (int row = 0; row < gridRows_; ++row) {
        quint64* words =
            dirty_.data() + static_cast<std::size_t>(row) * static_cast<std::size_t>(dirtyWords_);
        for (int w = 0; w < dirtyWords_; ++w) {
            quint64 bits = words[w];
            // The word is zeroed as it is read, so the next tick starts with no dirty cells.
            // pending_ keeps its pointers, so an untouched cell keeps its glyph.
            words[w] = 0;
            while (bits) {
                // The lowest set bit is taken and then cleared. For bits 0b10100 this gives column
                // w*64+2, leaving 0b10000.
                const int column = w * 64 + std::countr_zero(bits);
                bits &= bits - 1;
                const int cell = row * gridColumns_ + column;
                const auto c = static_cast<std::size_t>(cell);
                // This is also where a cell drawn and then erased in the same tick, while still
                // black, drops out.
                if (pending_[c] == shown_[c]) continue;
                shown_[c] = pending_[c];
                writes_[n++] = cell;
            }
        }
    }
    // Without any write, bits() is not called at all.
    if (n == 0) return;
    // bits() copies the image only if a painter still shares it (never
    // while the rain runs).
    uchar* bits = image_.bits();
    const qsizetype stride = image_.bytesPerLine();
    // The cells are scattered over a large image: ask for the lines of a
    // cell a few cells ahead of the one being written.
    constexpr std::size_t kAhead = 8;
    const auto prefetch = [&](int cell) {
        const int row = cell / gridColumns_, column = cell % gridColumns_;
        const int y0 = row * cellH_;
        const int h = std::min(cellH_, image_.height() - y0);
        const uchar* p =
            bits + static_cast<qsizetype>(y0) * stride + static_cast<qsizetype>(column) * cellW_ * 4;
        // Hints a write to each line of the cell, with no expectation of reuse.
        for (int y = 0; y < h; ++y, p += stride) __builtin_prefetch(p, 1, 0);
    };
    // The first few cells are requested up front; the loop below then keeps the requests kAhead
    // cells ahead of the copy.
    for (std::size_t i = 0; i < std::min(n, kAhead); ++i) prefetch(writes_[i]);
    for (std::size_t i = 0; i < n; ++i) {
        if (i + kAhead < n) prefetch(writes_[i + kAhead]);
        const int cell = writes_[i];
        const quint32* src = shown_[static_cast<std::size_t>(cell)];
        // A null pointer stands for black and is written from the one-cell black_ buffer.
        putCell(bits, stride, cell, src ? src : black_.data());
    }
}

void RainImage::renderGlyphs(qreal dpr, const QFont& font, const QString& chars) {
    // These are the values reset() compares against to decide whether to render again.
    glyphDpr_ = dpr;
    glyphFont_ = font;
    glyphChars_ = chars;
    // The cell size in device pixels, never below 1, so the grid divisions in clear() cannot
    // divide by zero.
    cellW_ = std::max(1, static_cast<int>(std::lround(rain::kCharWidth * dpr)));
    cellH_ = std::max(1, static_cast<int>(std::lround(rain::kCharHeight * dpr)));
    charCount_ = static_cast<int>(chars.size());
    const std::size_t cell = static_cast<std::size_t>(cellW_) * static_cast<std::size_t>(cellH_);
    // Each character gets 200 glyphs of cell pixels. For a 120-pixel cell, character 3 at
    // brightness 10 as head starts at ((3*100+10)*2+1)*120 = 74520. glyph() uses the same formula.
    glyphs_.assign(cell * static_cast<std::size_t>(charCount_) * 200u, 0xff000000u);
    black_.assign(cell, 0xff000000u);

    QImage mask(cellW_, cellH_, QImage::Format_RGB32);
    // The ratio lets drawText work in logical units while the pixels fill the device-sized cell.
    mask.setDevicePixelRatio(dpr);
    for (int c = 0; c < charCount_; ++c) {
        // White on black: the green channel is the glyph's coverage.
        mask.fill(Qt::black);
        {
            QPainter p(&mask);
            p.setFont(font);
            p.setPen(Qt::white);
            p.drawText(QRectF(0, 0, rain::kCharWidth, rain::kCharHeight),
                       Qt::AlignLeft | Qt::AlignTop | Qt::TextDontClip, QString(chars[c]));
        }
        for (int b = 0; b < 100; ++b) {
            for (int head = 0; head < 2; ++head) {
                const rain::Rgb col = head ? rain::headColour(b) : rain::trailColour(b);
                quint32* dst = glyphs_.data() +
                               ((static_cast<std::size_t>(c) * 100u + static_cast<std::size_t>(b)) * 2u +
                                static_cast<std::size_t>(head)) *
                                   cell;
                for (int y = 0; y < cellH_; ++y) {
                    const auto* line = reinterpret_cast<const QRgb*>(mask.constScanLine(y));
                    for (int x = 0; x < cellW_; ++x) {
                        const int cov = qGreen(line[x]);
                        *dst++ = qRgb(col.red * cov / 255, col.green * cov / 255, col.blue * cov / 255);
                    }
                }
            }
        }
    }
}

namespace {
// A glyph line of a fixed width copies as a few wide moves.
template <int W>
void copyLines(uchar* dst, qsizetype stride, const quint32* src, int h) {
    // With W fixed at compile time, each line's copy has a constant size.
    for (int y = 0; y < h; ++y, dst += stride, src += W) std::memcpy(dst, src, W * sizeof(quint32));
}
}  // namespace

void RainImage::putCell(uchar* bits, qsizetype stride, int cell, const quint32* src) const {
    // The last column and row may reach past the image's edge.
    const int column = cell % gridColumns_, row = cell / gridColumns_;
    const int x0 = column * cellW_;
    const int y0 = row * cellH_;
    // Column 100 of a 1001-wide image with 10-wide cells starts at x0 1000, so w is 1.
    const int w = std::min(cellW_, image_.width() - x0);
    const int h = std::min(cellH_, image_.height() - y0);
    uchar* dst = bits + static_cast<qsizetype>(y0) * stride + static_cast<qsizetype>(x0) * 4;
    // The fast paths apply only to full-width cells of 8 or 12 pixels; h may still be cut at the
    // bottom row.
    if (w == cellW_ && w == 8) return copyLines<8>(dst, stride, src, h);
    if (w == cellW_ && w == 12) return copyLines<12>(dst, stride, src, h);
    for (int y = 0; y < h; ++y, dst += stride)
        std::memcpy(dst, src + static_cast<std::ptrdiff_t>(y) * cellW_, static_cast<std::size_t>(w) * 4u);
}

const quint32* RainImage::glyph(int charIndex, int brightness, bool head) const {
    // 0..99 is the brightness range the table was built with.
    if (charIndex < 0 || charIndex >= charCount_ || brightness < 0 || brightness > 99) return nullptr;
    const std::size_t cell = static_cast<std::size_t>(cellW_) * static_cast<std::size_t>(cellH_);
    return glyphs_.data() +
           ((static_cast<std::size_t>(charIndex) * 100u + static_cast<std::size_t>(brightness)) * 2u +
            (head ? 1u : 0u)) *
               cell;
}

void RainImage::drawChar(int column, int row, int charIndex, int brightness, bool head) {
    // An out-of-range glyph adds nothing, so the cell keeps whatever was pending for it.
    if (const quint32* g = glyph(charIndex, brightness, head)) add(column, row, g);
}

void RainImage::eraseCell(int column, int row) {
    // The null pointer is written as black by endTick().
    add(column, row, nullptr);
}

/*
 * Turns queued cell writes into pixels. reset sizes the image and, when the ratio, font or
 * characters change, renders every character into a table of pre-coloured pixel blocks. drawChar
 * and eraseCell only queue a pointer into that table (or null for black) through add. endTick
 * copies the queued blocks into the image's memory, sorted by row once a tick is large. reset or
 * clear must run before any cell is queued, since they set the grid size and size the queue and
 * sort buffers.
 */
#include "about/rainimage.h"

#include <QPainter>
#include <algorithm>
#include <cmath>
#include <cstring>

void RainImage::reset(const QSize& logicalSize, qreal dpr, const QFont& font, const QString& chars) {
    // A ratio of zero or below would give an empty image, so 1 is used instead.
    if (dpr <= 0) dpr = 1;
    const QSize device(static_cast<int>(std::lround(logicalSize.width() * dpr)),
                       static_cast<int>(std::lround(logicalSize.height() * dpr)));
    if (image_.size() != device || image_.devicePixelRatio() != dpr) {
        image_ = QImage(device, QImage::Format_RGB32);
        image_.setDevicePixelRatio(dpr);
    }
    // Glyphs are rendered before clear(), which divides by the cell size that renderGlyphs sets
    // for the new ratio.
    if (dpr != glyphDpr_ || font != glyphFont_ || chars != glyphChars_) renderGlyphs(dpr, font, chars);
    clear();
}

void RainImage::clear() {
    image_.fill(Qt::black);
    // Rounded up so a partly visible last column or row still counts: an image 25 pixels wide with
    // cells 10 wide has 3 columns, and putCell clips the third to 5 pixels.
    gridColumns_ = (image_.width() + cellW_ - 1) / cellW_;
    gridRows_ = (image_.height() + cellH_ - 1) / cellH_;
    // Three cells per stream: tail, trail and head.
    const std::size_t capacity = 3u * static_cast<std::size_t>(rain::kMaxDrops);
    // reserve only sets the capacity that add() treats as its flush point; sorted_ is resized
    // because endTick writes into it by index.
    ops_.reserve(capacity);
    sorted_.resize(capacity);
    rowStart_.resize(static_cast<std::size_t>(gridRows_) + 1u);
    ops_.clear();
}

void RainImage::add(int column, int row, const quint32* src) {
    // Cells outside the image are never seen.
    if (column < 0 || row < 0 || column >= gridColumns_ || row >= gridRows_) return;
    // A full queue is written out early rather than grown, so a tick allocates nothing and earlier
    // writes still land before later ones.
    if (ops_.size() == ops_.capacity()) endTick();
    ops_.push_back({column, row, src});
}

void RainImage::endTick() {
    const std::size_t n = ops_.size();
    if (n == 0) return;
    // bits() copies the image only if a painter still shares it (never
    // while the rain runs).
    uchar* bits = image_.bits();
    const qsizetype stride = image_.bytesPerLine();
    if (n < 512) {
        // Few cells: the image is small or the rain sparse; write in order.
        for (const Op& op : ops_) putCell(bits, stride, op.column, op.row, op.src);
        ops_.clear();
        return;
    }
    // A stable counting sort by row keeps the order of writes to one cell.
    std::fill(rowStart_.begin(), rowStart_.end(), 0);
    // Each row is counted one slot higher, so after the prefix sum rowStart_[r] is the first index
    // of row r. For rows 2, 0, 2 in a 3-row grid the counts are [0,1,0,2] and the sums [0,1,1,3];
    // the row-0 cell goes to index 0 and the row-2 cells to 1 and 2, in queued order.
    for (const Op& op : ops_) ++rowStart_[static_cast<std::size_t>(op.row) + 1u];
    for (std::size_t r = 1; r < rowStart_.size(); ++r) rowStart_[r] += rowStart_[r - 1];
    for (const Op& op : ops_)
        sorted_[static_cast<std::size_t>(rowStart_[static_cast<std::size_t>(op.row)]++)] = op;
    for (std::size_t i = 0; i < n; ++i)
        putCell(bits, stride, sorted_[i].column, sorted_[i].row, sorted_[i].src);
    ops_.clear();
}

void RainImage::renderGlyphs(qreal dpr, const QFont& font, const QString& chars) {
    glyphDpr_ = dpr;
    glyphFont_ = font;
    glyphChars_ = chars;
    cellW_ = std::max(1, static_cast<int>(std::lround(rain::kCharWidth * dpr)));
    cellH_ = std::max(1, static_cast<int>(std::lround(rain::kCharHeight * dpr)));
    charCount_ = static_cast<int>(chars.size());
    const std::size_t cell = static_cast<std::size_t>(cellW_) * static_cast<std::size_t>(cellH_);
    // 100 brightness levels times trail and head give 200 blocks per character, all opaque black
    // until filled below.
    glyphs_.assign(cell * static_cast<std::size_t>(charCount_) * 200u, 0xff000000u);

    QImage mask(cellW_, cellH_, QImage::Format_RGB32);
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
                // Blocks run per character, then brightness, then trail before head: character 1,
                // brightness 3, head starts (1*100+3)*2+1 = 207 blocks in. drawChar uses the same
                // formula.
                quint32* dst = glyphs_.data() +
                               ((static_cast<std::size_t>(c) * 100u + static_cast<std::size_t>(b)) * 2u +
                                static_cast<std::size_t>(head)) *
                                   cell;
                for (int y = 0; y < cellH_; ++y) {
                    const auto* line = reinterpret_cast<const QRgb*>(mask.constScanLine(y));
                    for (int x = 0; x < cellW_; ++x) {
                        // Coverage scales the colour: 255 gives it in full, 128 about half, 0
                        // black.
                        const int cov = qGreen(line[x]);
                        *dst++ = qRgb(col.red * cov / 255, col.green * cov / 255, col.blue * cov / 255);
                    }
                }
            }
        }
    }
}

void RainImage::putCell(uchar* bits, qsizetype stride, int column, int row, const quint32* src) const {
    // Cells were clipped to the grid when collected; the last column and row
    // may still reach past the image's edge.
    const int x0 = column * cellW_;
    const int y0 = row * cellH_;
    const int w = std::min(cellW_, image_.width() - x0);
    const int h = std::min(cellH_, image_.height() - y0);
    uchar* base = bits + static_cast<qsizetype>(y0) * stride + static_cast<qsizetype>(x0) * 4;
    for (int y = 0; y < h; ++y) {
        auto* dst = reinterpret_cast<quint32*>(base + y * stride);
        if (src) {
            // Glyph rows are always cellW_ wide, even when the cell is clipped to fewer columns.
            const quint32* line = src + static_cast<std::ptrdiff_t>(y) * cellW_;
            for (int x = 0; x < w; ++x) dst[x] = line[x];
        } else {
            for (int x = 0; x < w; ++x) dst[x] = 0xff000000u;
        }
    }
}

void RainImage::eraseCell(int column, int row) {
    // Erasing is queued like drawing, so it keeps its place among the tick's other writes to the
    // same cell.
    add(column, row, nullptr);
}

void RainImage::drawChar(int column, int row, int charIndex, int brightness, bool head) {
    // Out-of-range indexes are dropped without a write, leaving the cell as it was.
    if (charIndex < 0 || charIndex >= charCount_ || brightness < 0 || brightness > 99) return;
    const std::size_t cell = static_cast<std::size_t>(cellW_) * static_cast<std::size_t>(cellH_);
    add(column, row,
        glyphs_.data() +
            ((static_cast<std::size_t>(charIndex) * 100u + static_cast<std::size_t>(brightness)) * 2u +
             (head ? 1u : 0u)) *
                cell);
}

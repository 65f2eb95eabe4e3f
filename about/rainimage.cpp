#include "about/rainimage.h"

#include <QPainter>
#include <algorithm>
#include <cmath>
#include <cstring>

void RainImage::reset(const QSize& logicalSize, qreal dpr, const QFont& font, const QString& chars) {
    if (dpr <= 0) dpr = 1;
    const QSize device(static_cast<int>(std::lround(logicalSize.width() * dpr)),
                       static_cast<int>(std::lround(logicalSize.height() * dpr)));
    if (image_.size() != device || image_.devicePixelRatio() != dpr) {
        image_ = QImage(device, QImage::Format_RGB32);
        image_.setDevicePixelRatio(dpr);
    }
    clear();
    if (dpr != glyphDpr_ || font != glyphFont_ || chars != glyphChars_) renderGlyphs(dpr, font, chars);
}

void RainImage::clear() {
    image_.fill(Qt::black);
}

void RainImage::renderGlyphs(qreal dpr, const QFont& font, const QString& chars) {
    glyphDpr_ = dpr;
    glyphFont_ = font;
    glyphChars_ = chars;
    cellW_ = std::max(1, static_cast<int>(std::lround(rain::kCharWidth * dpr)));
    cellH_ = std::max(1, static_cast<int>(std::lround(rain::kCharHeight * dpr)));
    charCount_ = static_cast<int>(chars.size());
    const std::size_t cell = static_cast<std::size_t>(cellW_) * static_cast<std::size_t>(cellH_);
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

void RainImage::putCell(int column, int row, const quint32* src) {
    const int x0 = column * cellW_;
    const int y0 = row * cellH_;
    if (column < 0 || row < 0 || x0 >= image_.width() || y0 >= image_.height()) return;
    const int w = std::min(cellW_, image_.width() - x0);
    const int h = std::min(cellH_, image_.height() - y0);
    const qsizetype stride = image_.bytesPerLine();
    // bits() copies the image only if someone still shares it (never while
    // the rain runs: painting does not keep a copy).
    uchar* base = image_.bits() + static_cast<qsizetype>(y0) * stride + static_cast<qsizetype>(x0) * 4;
    for (int y = 0; y < h; ++y) {
        auto* dst = reinterpret_cast<quint32*>(base + y * stride);
        if (src)
            std::memcpy(dst, src + static_cast<std::size_t>(y) * static_cast<std::size_t>(cellW_),
                        static_cast<std::size_t>(w) * 4u);
        else
            std::fill(dst, dst + w, 0xff000000u);
    }
}

void RainImage::eraseCell(int column, int row) {
    putCell(column, row, nullptr);
}

void RainImage::drawChar(int column, int row, int charIndex, int brightness, bool head) {
    if (charIndex < 0 || charIndex >= charCount_ || brightness < 0 || brightness > 99) return;
    const std::size_t cell = static_cast<std::size_t>(cellW_) * static_cast<std::size_t>(cellH_);
    putCell(column, row,
            glyphs_.data() +
                ((static_cast<std::size_t>(charIndex) * 100u + static_cast<std::size_t>(brightness)) * 2u +
                 (head ? 1u : 0u)) *
                    cell);
}

#pragma once
// The rain's drawing surface: a persistent image the size of the window.
// Characters are copied from glyphs coloured in advance, so a tick touches
// only the changed cells and allocates nothing. The cells of a tick are
// collected and written when it ends, each once and only if its glyph
// changed, in memory order: a wide image is then walked through once
// instead of jumping between rows.
#include <QFont>
#include <QImage>
#include <QString>
#include <vector>

#include "core/about/rain.h"

class RainImage : public rain::RainSurface {
public:
    // An image of logicalSize at the device pixel ratio dpr, black, with the
    // glyphs of chars in font at one cell's height. The glyphs are rendered
    // again only when dpr, font or chars changed.
    void reset(const QSize& logicalSize, qreal dpr, const QFont& font, const QString& chars);
    // Paints the whole image black.
    void clear();

    const QImage& image() const { return image_; }
    // A cell's size in device pixels.
    int cellWidth() const { return cellW_; }
    int cellHeight() const { return cellH_; }

    // Collected; written to the image by endTick().
    void eraseCell(int column, int row) override;
    void drawChar(int column, int row, int charIndex, int brightness, bool head) override;
    void endTick() override;

    // The pixels of a coloured glyph, cellWidth() x cellHeight(), row by
    // row; null when charIndex or brightness is out of range.
    const quint32* glyph(int charIndex, int brightness, bool head) const;

private:
    void renderGlyphs(qreal dpr, const QFont& font, const QString& chars);
    void add(int column, int row, const quint32* src);
    // Copies the cell's pixels from src, clipped to the image.
    void putCell(uchar* bits, qsizetype stride, int cell, const quint32* src) const;

    QImage image_;
    int gridRows_ = 0;
    int gridColumns_ = 0;
    // Per cell, row by row: the glyph the image shows and the one the tick
    // leaves there (null for black). Only cells whose glyph changes are
    // written, so a stream redrawing a cell as it was costs nothing.
    std::vector<const quint32*> shown_, pending_;
    // Cells the tick touched, a bit per cell, row by row; walking the bits
    // visits them in the image's memory order.
    std::vector<quint64> dirty_;
    int dirtyWords_ = 0;  // per grid row
    // The cells to write at the end of a tick, in memory order; sized once.
    std::vector<int> writes_;
    std::vector<quint32> black_;
    int cellW_ = rain::kCharWidth;
    int cellH_ = rain::kCharHeight;
    // Per character, brightness 0..99 and trail/head: cellW_ x cellH_ pixels.
    std::vector<quint32> glyphs_;
    int charCount_ = 0;
    qreal glyphDpr_ = 0;
    QFont glyphFont_;
    QString glyphChars_;
};

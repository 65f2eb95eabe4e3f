#pragma once
// The rain's drawing surface: a persistent image the size of the window.
// Characters are copied from glyphs coloured in advance, so a tick touches
// only the changed cells and allocates nothing. The cells of a tick are
// collected and written band by band of rows when it ends: a wide image is
// then walked through its memory once instead of jumping between rows.
#include <QFont>
#include <QImage>
#include <QString>
#include <vector>

#include "about/rain.h"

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

private:
    void renderGlyphs(qreal dpr, const QFont& font, const QString& chars);
    // Copies cellW_ x cellH_ pixels (or black when src is null) to the cell,
    // clipped to the image.
    void putCell(uchar* bits, qsizetype stride, int column, int row, const quint32* src) const;

    struct Op {
        int column, row;
        const quint32* src;  // glyph, or null for black
    };
    void add(int column, int row, const quint32* src);

    QImage image_;
    int gridRows_ = 0;
    int gridColumns_ = 0;
    // Capacity for every cell of the largest tick, reserved once.
    std::vector<Op> ops_, sorted_;
    std::vector<int> rowStart_;
    int cellW_ = rain::kCharWidth;
    int cellH_ = rain::kCharHeight;
    // Per character, brightness 0..99 and trail/head: cellW_ x cellH_ pixels.
    std::vector<quint32> glyphs_;
    int charCount_ = 0;
    qreal glyphDpr_ = 0;
    QFont glyphFont_;
    QString glyphChars_;
};

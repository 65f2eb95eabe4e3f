#pragma once
#include <QString>
#include <QVector>

// The cell texts of one table: data rows 1 to 999 (row 0 is the header and
// lives in the grid, not here). Copies are cheap (implicitly shared), which
// is how the calculator takes its snapshot.
struct GridCells {
    static constexpr int kDataRows = 999;

    GridCells() = default;
    explicit GridCells(int columns) : columns(columns), cells(columns * kDataRows) {}

    // row 1..999, col 0..columns-1; anything else reads as empty
    const QString& at(int col, qint64 row) const {
        static const QString empty;
        if (col < 0 || col >= columns || row < 1 || row > kDataRows) return empty;
        return cells[int(row - 1) * columns + col];
    }
    QString& ref(int col, qint64 row) { return cells[int(row - 1) * columns + col]; }
    bool valid(int col, qint64 row) const {
        return col >= 0 && col < columns && row >= 1 && row <= kDataRows;
    }

    int columns = 0;
    QVector<QString> cells;
};

#pragma once
// Test support: tables written as lists of rows, and the grids they make.
#include <QList>
#include <QMetaType>
#include <QString>

#include "core/tables/gridcells.h"
#include "core/tables/tables.h"

struct Load {
    QString name, volume, weight = {};
};
struct Box {
    QString name, limit, count, weightLimit = {};  // volume limit, load limit, weight limit
};
using Loads = QList<Load>;
using Boxes = QList<Box>;
Q_DECLARE_METATYPE(Loads)
Q_DECLARE_METATYPE(Boxes)

// The load table: names and volumes from row 1 (no dimensions).
inline GridCells loadCells(const Loads& loads) {
    GridCells g(tables::kLoadColumns);
    int r = 1;
    for (const Load& l : loads) {
        g.ref(tables::kLoadName, r) = l.name;
        g.ref(tables::kVolume, r) = l.volume;
        g.ref(tables::kWeight, r) = l.weight;
        ++r;
    }
    return g;
}

// The container table from row 1.
inline GridCells boxCells(const Boxes& boxes) {
    GridCells g(tables::kContainerColumns);
    int r = 1;
    for (const Box& b : boxes) {
        g.ref(tables::kContainerName, r) = b.name;
        g.ref(tables::kVolumeLimit, r) = b.limit;
        g.ref(tables::kLoadLimit, r) = b.count;
        g.ref(tables::kWeightLimit, r) = b.weightLimit;
        ++r;
    }
    return g;
}

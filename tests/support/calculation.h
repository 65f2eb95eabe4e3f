#pragma once
// Test support: the main window's calculation as the window tests and the
// benchmarks drive and read it.
#include <QAction>
#include <QStringList>

#include "core/tables/gridmodel.h"
#include "core/tables/results.h"
#include "gui/mainwindow/mainwindow.h"
#include "support/formparts.h"
#include "support/tablerows.h"

// The random attempts alone, as without the exact search: the menu's switch
// for this window only; the settings file is left alone.
inline void randomAttemptsOnly(MainWindow& form) {
    part<QAction>(form, "exactSearchAction")->setChecked(false);
}

// Column c of the results list, top to bottom.
inline QStringList resultColumn(const MainWindow& form, int c) {
    QStringList out;
    for (const ResultRow& row : part<ResultsModel>(form, "resultsModel")->rows()) out.append(row[size_t(c)]);
    return out;
}

// Writes the rows into the window's tables from row 1, as typing would
// leave them (loads: names, volumes and weights only).
inline void fill(MainWindow& form, const Loads& loads, const Boxes& boxes) {
    auto* s1 = part<GridModel>(form, "loadsModel");
    auto* s2 = part<GridModel>(form, "containersModel");
    int r = 1;
    for (const Load& l : loads) {
        s1->setCell(tables::kLoadName, r, l.name);
        s1->setCell(tables::kVolume, r, l.volume);
        if (!l.weight.isEmpty()) s1->setCell(tables::kWeight, r, l.weight);
        ++r;
    }
    r = 1;
    for (const Box& b : boxes) {
        s2->setCell(tables::kContainerName, r, b.name);
        s2->setCell(tables::kVolumeLimit, r, b.limit);
        s2->setCell(tables::kLoadLimit, r, b.count);
        if (!b.weightLimit.isEmpty()) s2->setCell(tables::kWeightLimit, r, b.weightLimit);
        ++r;
    }
}

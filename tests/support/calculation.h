#pragma once
// Test support: the main window's calculation as the window tests and the
// benchmarks drive and read it.
#include <QAction>
#include <QStringList>

#include "core/planning/exactrace.h"
#include "core/planning/results.h"
#include "gui/mainwindow/appform.h"
#include "support/formparts.h"

// The random attempts alone, as without the exact search: the menu's switch
// for this window only; the settings file is left alone.
inline void randomAttemptsOnly(TAppForm& form) {
    part<QAction>(form, "ExactSearch1")->setChecked(false);
    ExactSearchOn.store(false);
}

// Column c of the results list, top to bottom.
inline QStringList resultColumn(const TAppForm& form, int c) {
    QStringList out;
    for (const ResultRow& row : part<ResultsModel>(form, "Results")->rows()) out.append(row[size_t(c)]);
    return out;
}

#pragma once
#include <QString>
#include <QVector>

#include "core/planning/fillbar.h"
#include "core/planning/gridcells.h"
#include "core/planning/listing.h"

class QObject;

// What the calculator needs of the window that shows it. Every call but the
// change counters runs on the thread of handOverContext(), inside one of the
// calculator's hand-overs.
class CalculatorView {
public:
    virtual ~CalculatorView() = default;

    // An object living on the UI thread. The calculator is created on its
    // thread, and its hand-overs run there.
    virtual QObject* handOverContext() = 0;

    // The two tables as they are now.
    virtual const GridCells& loadCells() const = 0;
    virtual const GridCells& containerCells() const = 0;
    // Raised by every change of a table; read from the worker thread.
    virtual quint64 loadChanges() const = 0;
    virtual quint64 containerChanges() const = 0;

    // The window while a search runs, and after it.
    virtual void showBusyLook() = 0;
    virtual void showIdleLook() = 0;
    // A modal warning with the given (already translated) text.
    virtual void showWarning(const QString& text) = 0;
    // Empties the results list and puts its sorting back to the start.
    virtual void clearResults() = 0;
    virtual void addResults(const QVector<ResultRow>& rows, const QVector<ContainerFill>& fills) = 0;
    // The calculator's status panel.
    virtual void setCalculatorStatus(const QString& text) = 0;
    virtual void setBusyCursor() = 0;
    // Takes back every busy cursor set.
    virtual void restoreCursor() = 0;
};

#pragma once
#include <QDateTime>
#include <QLocale>
#include <QString>
#include <QVector>

#include "core/platform/numconv.h"
#include "core/tables/fillbar.h"
#include "core/tables/gridcells.h"
#include "core/tables/results.h"

// The loading list: a listed plan on paper, per container its figures, its
// fill and its loads, for the people who load the containers. The core makes
// it as HTML that Qt's text document lays out (and any browser shows); the
// window prints it or writes it as PDF, the planner on the command line
// writes the HTML itself.
namespace report {

// What the report is made from.
struct ReportInput {
    QString title;   // the program's title
    QString status;  // the calculator's status text as shown (already translated)
    QDateTime made;  // when the report is made
    QLocale locale;  // the date and time are written in it
    plat::FormatSettings formatSettings;
    // The listed plan in the results list's order; fills empty or one per row.
    QVector<ResultRow> rows;
    QVector<ContainerFill> fills;
    // The two tables: the loads' dimensions, and the loads and containers listed.
    GridCells loads;
    GridCells containers;
};

// One load of the report: its row of the load table (0 when no row of that
// name is left) and the volume the plan lists for it.
struct ReportLoad {
    qint64 row = 0;
    QString name;
    QString volume;  // as listed
};

struct ReportContainer {
    QString name;
    ContainerFill fill;
    QVector<ReportLoad> loads;  // in the results list's order
};

// The plan as the report tells it: used containers in the order of the
// container table, each with its loads in the results list's order; the
// listed loads the plan does not place, in table order.
struct LoadingList {
    QVector<ReportContainer> containers;
    QVector<qint64> notPlaced;  // rows of the load table
    qint64 loadsPlaced = 0;
    qint64 loadsListed = 0;
    qint64 containersListed = 0;
    double totalLoadVolume = 0;       // of the loads listed
    double totalVolumeLimitUsed = 0;  // of the containers used
    bool weighed = false;             // a table has a weight or weight limit in it
    double totalLoadWeight = 0;       // of the loads listed, where weighed
    bool complete() const { return notPlaced.isEmpty() && loadsPlaced >= loadsListed; }
};

// Rows of the plan are tied to rows of the load table by name (among rows
// of one name, the one whose volume reads as listed first), each table row
// to at most one plan row; rows of one container name and the same figures
// belong to one container.
LoadingList loadingListOf(const ReportInput& input);

// The report as an HTML document. Every text goes through Translate, every
// number is written in the input's format, every name is escaped.
QString loadingListHtml(const ReportInput& input);

// The HTML of loadingListHtml cut where its blocks begin, for laying it out
// block by block: head is everything before the body's first block (the
// style included), tail closes the body, and each block (the heading with
// the summary, each container, the loads not placed) put between the two is
// a document of its own.
struct LoadingListParts {
    QString head;
    QStringList blocks;
    QString tail;
};
LoadingListParts loadingListParts(const QString& html);

}  // namespace report

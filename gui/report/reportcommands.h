#pragma once
#include <QByteArray>
#include <QDate>
#include <QPageSize>
#include <QString>

#include "core/report/loadinglist.h"

class QLocale;
class QPagedPaintDevice;
class QWidget;
class ResultsModel;

// The loading list on paper and as PDF: the core's HTML laid out by Qt's
// text document on the pages of a printer or a PDF writer.
namespace report {

// Letter where the locale's country prints on it, A4 elsewhere.
QPageSize::PageSizeId paperFor(const QLocale& locale);

// The plan the results list holds, in its displayed order, with each row's fill.
void takeListedPlan(const ResultsModel& results, ReportInput& input);

// Paints the report on a printer or PDF writer, page by page, at once (the
// commands below do the same on a thread of their own, see PagedReport); a
// block (the summary, a container, the loads not placed) that would break
// across two pages starts on a new page instead, where it fits on one.
// False when the device cannot be painted on.
bool paintReport(const QString& html, QPagedPaintDevice& device);

// The report as a PDF document on the given paper; empty when it could not be made.
QByteArray pdfOf(const QString& html, QPageSize::PageSizeId paper, const QString& title);

// The file name the PDF save dialog offers: "Loading List 2024-05-17.pdf", translated.
QString defaultPdfName(const QDate& date);

// The window's commands. Print: the standard print dialog, then the pages;
// a failure is reported. Export PDF: the save dialog (it asks before
// overwriting), then the file written whole or not at all; a failure is
// reported. lastFile is the PDF chosen last time; the dialog offers a new
// name in its folder. Both lay the pages out on a thread of their own, with
// the busy cursor and, past a short moment, a progress window with Cancel;
// they return when done.
void printCommand(QWidget* parent, const QString& html);
void exportPdfCommand(QWidget* parent, const QString& html, const QString& title, const QDate& today,
                      QString& lastFile);

}  // namespace report

/*
 * Builds the report commands on top of PagedReport: it sets the paper and margins on a printer or
 * PDF writer, lets only one command run at a time, and copies the listed plan out of the results
 * model. paintReport lays out and paints on the calling thread. printCommand and exportPdfCommand
 * instead run a PagingJob behind runShowingProgress and act on the PagingEnd it returns. The PDF
 * paths paint into an in-memory buffer, and the export writes that buffer to disk only when the
 * run ended Done.
 */
#include "gui/report/reportcommands.h"

#include <QBuffer>
#include <QDir>
#include <QFileInfo>
#include <QLocale>
#include <QPainter>
#include <QPdfWriter>
#include <QPrinter>

#include "core/i18n/catalogue.h"
#include "core/platform/numconv.h"
#include "core/platform/savefile.h"
#include "core/tables/results.h"
#include "gui/platform/userio.h"
#include "gui/report/pagedreport.h"

namespace report {

namespace {

// The margins of every page.
const QMarginsF kMarginsMm(15, 15, 15, 15);

// The paper size is set first, then the margins in millimetres; printers and PDF writers get the
// same setup.
void setUpPages(QPagedPaintDevice& device, QPageSize::PageSizeId paper) {
    device.setPageSize(QPageSize(paper));
    device.setPageMargins(kMarginsMm, QPageLayout::Millimeter);
}

// One Print or Export PDF at a time: a second one asked for while the
// first still runs (before its progress window blocks the window) is ignored.
class RunOnce {
public:
    // The instance that finds no run in progress takes the flag. One made while it lives gets
    // first_ false and leaves the flag alone, so only the first one's destruction clears it.
    RunOnce() : first_(!running_) { running_ = true; }
    ~RunOnce() {
        if (first_) running_ = false;
    }
    explicit operator bool() const { return first_; }

private:
    static inline bool running_ = false;
    bool first_;
};

}  // namespace

QPageSize::PageSizeId paperFor(const QLocale& locale) {
    // Only the territory is matched, not the language: a locale whose territory is Canada gets
    // Letter, and one for any territory not listed gets A4.
    switch (locale.territory()) {
        case QLocale::UnitedStates:
        case QLocale::Canada:
        case QLocale::Mexico:
        case QLocale::PuertoRico:
        case QLocale::Philippines:
        case QLocale::Chile:
        case QLocale::Colombia:
        case QLocale::Venezuela:
        case QLocale::Guatemala:
        case QLocale::CostaRica:
        case QLocale::Panama:
        case QLocale::DominicanRepublic:
        case QLocale::ElSalvador:
        case QLocale::Nicaragua:
            return QPageSize::Letter;
        default:
            return QPageSize::A4;
    }
}

void takeListedPlan(const ResultsModel& results, ReportInput& input) {
    input.rows = results.rows();
    input.fills.clear();
    input.fills.reserve(input.rows.size());
    for (int r = 0; r < results.rowCount(); ++r) {
        const QModelIndex at = results.index(r, 0);
        const QVariant loaded = at.data(FillLoadedVolumeRole);
        // fills ends either empty or with one entry per row read; a single row without the
        // loaded-volume role drops the entries already read.
        if (!loaded.isValid()) {
            // A row listed without its figures: the report reads them from the tables.
            input.fills.clear();
            return;
        }
        ContainerFill f;
        f.loadedVolume = loaded.toDouble();
        f.volumeLimit = at.data(FillVolumeLimitRole).toDouble();
        f.loadLimit = at.data(FillLoadLimitRole).toLongLong();
        f.loadsPlaced = at.data(FillLoadsPlacedRole).toLongLong();
        input.fills.append(f);
    }
}

// The layOutAll result goes unchecked because, with no stop callback, it lays out every block.
bool paintReport(const QString& html, QPagedPaintDevice& device) {
    PagedReport report(html, device);
    report.layOutAll();
    report.placeBlocks();
    QPainter painter;
    if (!painter.begin(&device)) return false;
    for (int p = 0; p < report.pageCount(); ++p) {
        if (p > 0 && !device.newPage()) return false;
        report.paintPage(painter, p);
    }
    return painter.end();
}

QByteArray pdfOf(const QString& html, QPageSize::PageSizeId paper, const QString& title) {
    QBuffer buffer;
    buffer.open(QIODevice::WriteOnly);
    {
        QPdfWriter writer(&buffer);
        writer.setTitle(title);
        writer.setCreator(title);
        setUpPages(writer, paper);
        if (!paintReport(html, writer)) return {};
    }
    return buffer.data();
}

QString defaultPdfName(const QDate& date) {
    return Translate(QStringLiteral("Loading List")) + QLatin1Char(' ') + date.toString(Qt::ISODate) +
           QStringLiteral(".pdf");
}

void printCommand(QWidget* parent, const QString& html) {
    const RunOnce once;
    if (!once) return;
    QPrinter printer(QPrinter::HighResolution);
    setUpPages(printer, paperFor(QLocale::system()));
    printer.setDocName(Translate(QStringLiteral("Loading List")));
    // If the printer dialog is refused, the command ends with nothing shown.
    if (!plat::userIO().choosePrinter(parent, printer)) return;
    // Cancel stops the layout; pages once painted are the printing
    // system's to withdraw.
    PagingJob job(html, printer, false);
    // Only Failed is reported; a cancelled run ends silently.
    if (runShowingProgress(parent, job, Translate(QStringLiteral("Printing the loading list..."))) ==
        PagingEnd::Failed)
        showErrorBox(parent, Translate(QStringLiteral("The report could not be printed.")));
}

void exportPdfCommand(QWidget* parent, const QString& html, const QString& title, const QDate& today,
                      QString& lastFile) {
    const RunOnce once;
    if (!once) return;
    plat::FileDialogRequest request;
    request.filter = Translate(QStringLiteral("PDF File (*.pdf)")) + QStringLiteral("|*.pdf");
    request.defaultExtension = QStringLiteral("pdf");
    const QString name = defaultPdfName(today);
    // The dated default name goes into the folder of the last file chosen, not under its name;
    // with no earlier file, the bare name is offered.
    request.initialFile = lastFile.isEmpty() ? name : QFileInfo(lastFile).dir().filePath(name);
    request.confirmOverwrite = true;
    const QString path = plat::userIO().saveFileName(parent, request);
    if (path.isEmpty()) return;
    // The path is remembered as soon as it is chosen, so after a cancel or failure the next export
    // still starts in this folder.
    lastFile = path;
    QBuffer buffer;
    buffer.open(QIODevice::WriteOnly);
    PagingEnd end = PagingEnd::Failed;
    {
        QPdfWriter writer(&buffer);
        writer.setTitle(title);
        writer.setCreator(title);
        setUpPages(writer, paperFor(QLocale::system()));
        // Because it is declared after the writer, the job is destroyed first, and its destructor
        // waits for the run before the writer goes.
        PagingJob job(html, writer, true);
        end = runShowingProgress(parent, job, Translate(QStringLiteral("Making the loading list...")));
    }
    // Cancelled: no file, and an existing one as it was.
    if (end == PagingEnd::Cancelled) return;
    // A Failed run leaves pdf empty, which skips the write and falls through to the error box with
    // no reason appended.
    const QByteArray pdf = end == PagingEnd::Done ? buffer.data() : QByteArray();
    QString reason;
    // Written through a temporary file: a failed write leaves no half file
    // and an existing file as it was.
    if (!pdf.isEmpty() && plat::writeFileAtomically(path, pdf, reason)) return;
    showErrorBox(parent, plat::formatS(Translate(QStringLiteral("The file %s could not be saved.")),
                                       QDir::toNativeSeparators(path)) +
                             (reason.isEmpty() ? QString() : QStringLiteral("\n\n") + reason));
}

}  // namespace report

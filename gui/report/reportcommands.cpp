#include "gui/report/reportcommands.h"

#include <QAbstractTextDocumentLayout>
#include <QBuffer>
#include <QDir>
#include <QFileInfo>
#include <QLocale>
#include <QPainter>
#include <QPdfWriter>
#include <QPrinter>
#include <QTextDocument>
#include <QTextFrame>
#include <QTextTable>

#include "core/i18n/catalogue.h"
#include "core/planning/results.h"
#include "core/platform/numconv.h"
#include "core/platform/savefile.h"
#include "gui/platform/userio.h"

namespace report {

namespace {

// The margins of every page.
const QMarginsF kMarginsMm(15, 15, 15, 15);

void setUpPages(QPagedPaintDevice& device, QPageSize::PageSizeId paper) {
    device.setPageSize(QPageSize(paper));
    device.setPageMargins(kMarginsMm, QPageLayout::Millimeter);
}

bool crossesPage(const QRectF& r, qreal pageHeight) {
    return int(r.top() / pageHeight) != int((r.bottom() - 1) / pageHeight);
}

}  // namespace

QPageSize::PageSizeId paperFor(const QLocale& locale) {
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

void layOutOnPages(QTextDocument& doc, const QString& html, QPagedPaintDevice& device) {
    // Laid out on the device itself: fonts, paddings and borders in its
    // resolution, one page of the document one page of the device.
    doc.documentLayout()->setPaintDevice(&device);
    QFont font = doc.defaultFont();
    font.setPointSizeF(10);
    doc.setDefaultFont(font);
    doc.setDocumentMargin(0);
    doc.setHtml(html);
    const QRect page = device.pageLayout().paintRectPixels(device.logicalDpiX());
    doc.setPageSize(QSizeF(page.size()));
    // Blocks in order: a break moved for one shifts those after it.
    const qreal h = doc.pageSize().height();
    for (QTextFrame* frame : doc.rootFrame()->childFrames()) {
        auto* table = qobject_cast<QTextTable*>(frame);
        if (!table || !crossesPage(doc.documentLayout()->frameBoundingRect(frame), h)) continue;
        QTextTableFormat format = table->format();
        const QTextTableFormat before = format;
        format.setPageBreakPolicy(QTextFormat::PageBreak_AlwaysBefore);
        table->setFormat(format);
        // Longer than a page: it breaks anyway, and from where it was.
        if (crossesPage(doc.documentLayout()->frameBoundingRect(frame), h)) table->setFormat(before);
    }
}

bool paintReport(const QString& html, QPagedPaintDevice& device) {
    QTextDocument doc;
    layOutOnPages(doc, html, device);
    QPainter painter;
    if (!painter.begin(&device)) return false;
    const QSizeF page = doc.pageSize();
    const int pages = doc.pageCount();
    for (int i = 0; i < pages; ++i) {
        if (i > 0 && !device.newPage()) return false;
        painter.save();
        painter.translate(0, -i * page.height());
        QAbstractTextDocumentLayout::PaintContext context;
        context.clip = QRectF(QPointF(0, i * page.height()), page);
        context.palette.setColor(QPalette::Text, Qt::black);
        painter.setClipRect(context.clip);
        doc.documentLayout()->draw(&painter, context);
        painter.restore();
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
    QPrinter printer(QPrinter::HighResolution);
    setUpPages(printer, paperFor(QLocale::system()));
    printer.setDocName(Translate(QStringLiteral("Loading List")));
    if (!plat::userIO().choosePrinter(parent, printer)) return;
    if (!paintReport(html, printer))
        showErrorBox(parent, Translate(QStringLiteral("The report could not be printed.")));
}

void exportPdfCommand(QWidget* parent, const QString& html, const QString& title, const QDate& today,
                      QString& lastFile) {
    plat::FileDialogRequest request;
    request.filter = Translate(QStringLiteral("PDF File (*.pdf)")) + QStringLiteral("|*.pdf");
    request.defaultExtension = QStringLiteral("pdf");
    const QString name = defaultPdfName(today);
    request.initialFile = lastFile.isEmpty() ? name : QFileInfo(lastFile).dir().filePath(name);
    request.confirmOverwrite = true;
    const QString path = plat::userIO().saveFileName(parent, request);
    if (path.isEmpty()) return;
    lastFile = path;
    const QByteArray pdf = pdfOf(html, paperFor(QLocale::system()), title);
    QString reason;
    // Written through a temporary file: a failed write leaves no half file
    // and an existing file as it was.
    if (!pdf.isEmpty() && plat::writeFileAtomically(path, pdf, reason)) return;
    showErrorBox(parent, plat::formatS(Translate(QStringLiteral("The file %s could not be saved.")),
                                       QDir::toNativeSeparators(path)) +
                             (reason.isEmpty() ? QString() : QStringLiteral("\n\n") + reason));
}

}  // namespace report

#include "gui/report/reportcommands.h"

#include <QAbstractTextDocumentLayout>
#include <QBuffer>
#include <QDir>
#include <QFileInfo>
#include <QLocale>
#include <QPainter>
#include <QPdfWriter>
#include <QPrinter>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>
#include <cmath>

#include "core/i18n/catalogue.h"
#include "core/platform/numconv.h"
#include "core/platform/savefile.h"
#include "core/tables/results.h"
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
    // First on one endless page, where the blocks have their own heights.
    doc.setPageSize(QSizeF(page.width(), 1e9));
    // The blocks: from each second-level heading (the summary, a container,
    // the loads not placed) to the next one.
    QVector<QTextBlock> heads;
    for (QTextBlock b = doc.begin(); b.isValid(); b = b.next())
        if (b.blockFormat().headingLevel() == 2 && !b.textList()) heads.append(b);
    QAbstractTextDocumentLayout* layout = doc.documentLayout();
    // A block ends with the last line before the next heading (an empty
    // line after its table), not with the next heading, which a break may
    // have moved to the next page.
    const auto extent = [&](qsizetype i) {
        const qreal top = layout->blockBoundingRect(heads[i]).top();
        const QTextBlock last = i + 1 < heads.size() ? heads[i + 1].previous() : doc.lastBlock();
        return QRectF(0, top, 1, layout->blockBoundingRect(last).bottom() - top);
    };
    // In order, as a break moved for one block shifts those after it. Each
    // move lays the rest out again, so the breaks are first foreseen from
    // the blocks' heights on one endless page, all set at once, and then
    // only the few the foresight got wrong are mended one by one.
    QVector<qreal> heights(heads.size()), steps(heads.size());
    for (qsizetype i = 0; i < heads.size(); ++i) {
        heights[i] = extent(i).height();
        steps[i] = i + 1 < heads.size() ? layout->blockBoundingRect(heads[i + 1]).top() -
                                              layout->blockBoundingRect(heads[i]).top()
                                        : heights[i];
    }
    qreal y = heads.isEmpty() ? 0 : layout->blockBoundingRect(heads[0]).top();
    const qreal h = page.height();
    const auto setBreak = [&doc](const QTextBlock& b, bool on) {
        QTextBlockFormat f;
        f.setPageBreakPolicy(on ? QTextFormat::PageBreak_AlwaysBefore : QTextFormat::PageBreak_Auto);
        QTextCursor c(&doc);
        c.setPosition(b.position());
        c.mergeBlockFormat(f);
    };
    // One edit for all: the layout hears of it once.
    QTextCursor edit(&doc);
    edit.beginEditBlock();
    for (qsizetype i = 0; i < heads.size(); ++i) {
        const qreal used = std::fmod(y, h);
        if (heights[i] <= h && used > 0 && used + heights[i] > h) {
            setBreak(heads[i], true);
            y += h - used;
        }
        y += steps[i];
    }
    edit.endEditBlock();
    doc.setPageSize(QSizeF(page.size()));
    // Where the foresight was wrong, one block at a time, each time laid
    // out again from the top (a layout resumed in the middle can keep old
    // places for what follows).
    for (qsizetype i = 0; i < heads.size(); ++i) {
        const QRectF r = extent(i);
        const bool broken = heads[i].blockFormat().pageBreakPolicy() & QTextFormat::PageBreak_AlwaysBefore;
        // The block before ends so near the foot of its page that the
        // heading's top margin alone turns the page; the break would turn
        // one more and leave a page empty.
        const qreal before = i > 0 ? layout->blockBoundingRect(heads[i].previous()).bottom() : 0;
        const bool pageLeftEmpty = broken && i > 0 && int(r.top() / h) > int((before - 1) / h) + 1;
        if (pageLeftEmpty || (!broken && crossesPage(r, h) && r.height() <= h)) {
            setBreak(heads[i], !broken);
            doc.markContentsDirty(0, doc.characterCount());
        }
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

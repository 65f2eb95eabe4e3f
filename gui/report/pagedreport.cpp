#include "gui/report/pagedreport.h"

#include <QAbstractTextDocumentLayout>
#include <QApplication>
#include <QDialog>
#include <QDialogButtonBox>
#include <QEventLoop>
#include <QLabel>
#include <QPagedPaintDevice>
#include <QPainter>
#include <QProgressBar>
#include <QPushButton>
#include <QTextBlock>
#include <QTextDocument>
#include <QTextTable>
#include <QThread>
#include <QTimer>
#include <QVBoxLayout>
#include <algorithm>
#include <thread>
#include <vector>

#include "core/i18n/catalogue.h"
#include "core/report/loadinglist.h"
#include "core/tables/fillbar.h"

namespace report {

PagedReport::PagedReport(const QString& html, QPagedPaintDevice& device) : device_(device) {
    LoadingListParts parts = loadingListParts(html);
    head_ = std::move(parts.head);
    tail_ = std::move(parts.tail);
    blockHtml_ = std::move(parts.blocks);
    blocks_.resize(size_t(blockHtml_.size()));
    font_.setPointSizeF(10);
    headerFont_.setPointSizeF(7.5);
    // In the device's own resolution: fonts, paddings and borders as they
    // will be painted, one page of the layout one page of the device.
    const QRect page = device.pageLayout().paintRectPixels(device.logicalDpiX());
    width_ = page.width();
    // The header: one line of the small font and half a line below it.
    headerHeight_ = std::ceil(QFontMetricsF(headerFont_, &device).height() * 1.6);
    // Between two blocks on a page, most of a line.
    gap_ = std::ceil(QFontMetricsF(font_, &device).height() * 0.8);
    bodyHeight_ = std::max<qreal>(page.height() - headerHeight_, 1);
}

PagedReport::~PagedReport() {
    // The documents first, while the fonts they were laid out with live.
    blocks_.clear();
    {
        const std::lock_guard<std::mutex> lock(helpersMutex_);
        released_ = true;
    }
    helpersReleased_.notify_all();
    for (std::thread& t : helpers_) t.join();
}

void PagedReport::layOutBlock(qsizetype index) {
    Block& b = blocks_[size_t(index)];
    b.doc = std::make_unique<QTextDocument>();
    QTextDocument& doc = *b.doc;
    doc.setDefaultFont(font_);
    doc.setDocumentMargin(0);
    // Laid out once: a document lays its text out as it is read, and again
    // at every change of its width, unless its page has no size.
    doc.setPageSize(QSizeF(0, 0));
    doc.documentLayout()->setPaintDevice(&device_);
    doc.setHtml(head_ + blockHtml_[index] + tail_);
    // Tables with each cell's own border: for collapsed borders Qt looks up
    // the formats of every cell's neighbours, in layout and again in every
    // paint, a third of the whole work; on paper the two look alike.
    for (QTextFrame* frame : doc.rootFrame()->childFrames())
        if (auto* table = qobject_cast<QTextTable*>(frame); table && table->format().borderCollapse()) {
            QTextTableFormat format = table->format();
            format.setBorderCollapse(false);
            table->setFormat(format);
        }
    doc.setTextWidth(width_);
    if (index == 0) title_ = doc.metaInformation(QTextDocument::DocumentTitle);
    b.height = doc.documentLayout()->documentSize().height();
    if (b.height > bodyHeight_) {
        // Taller than a page: it starts on a page of its own and the text
        // document breaks it at its lines and table rows (the table's head
        // repeated on each page).
        doc.setPageSize(QSizeF(width_, bodyHeight_));
        b.pages = std::max(1, doc.pageCount());
        const qreal end = doc.documentLayout()->blockBoundingRect(doc.lastBlock()).bottom();
        b.height = std::max<qreal>(0, end - (b.pages - 1) * bodyHeight_);
    }
}

bool PagedReport::layOutAll(const std::function<bool()>& stopped,
                            const std::function<void(qsizetype)>& laidOut) {
    const qsizetype n = blockCount();
    std::atomic<qsizetype> next{0}, done{0};
    std::atomic<bool> stop{false};
    std::atomic<int> working{0};
    QThread* const owner = QThread::currentThread();
    const int helpers = helpers_.empty() && n >= 8 ? std::clamp(QThread::idealThreadCount(), 1, 4) - 1 : 0;
    working.store(helpers);
    for (int t = 0; t < helpers; ++t)
        helpers_.emplace_back([&, owner] {
            for (qsizetype i = next++; i < n && !stop.load(); i = next++) {
                layOutBlock(i);
                // Its events and timers, if any, to the thread that paints.
                blocks_[size_t(i)].doc->moveToThread(owner);
                ++done;
            }
            {
                const std::lock_guard<std::mutex> lock(helpersMutex_);
                --working;
            }
            helpersReleased_.notify_all();
            std::unique_lock<std::mutex> lock(helpersMutex_);
            helpersReleased_.wait(lock, [this] { return released_; });
        });
    // This thread lays out too, and tells between its blocks.
    for (qsizetype i = next++; i < n; i = next++) {
        if (stopped && stopped()) {
            stop.store(true);
            break;
        }
        layOutBlock(i);
        ++done;
        if (laidOut) laidOut(done.load());
    }
    std::unique_lock<std::mutex> lock(helpersMutex_);
    helpersReleased_.wait(lock, [&] { return working.load() == 0; });
    if (laidOut && !stop.load()) laidOut(done.load());
    return !stop.load();
}

void PagedReport::placeBlocks() {
    int page = 0;
    qreal y = 0;
    for (Block& b : blocks_) {
        if (!b.doc) continue;
        // What must fit is the block up to its last line; the empty line a
        // table leaves after itself may fall below the foot of the page.
        const QTextBlock last = b.doc->lastBlock();
        const qreal ink = last.isValid() && last.text().isEmpty() && b.pages == 1
                              ? b.doc->documentLayout()->blockBoundingRect(last).top()
                              : b.height;
        if (y > 0) y += gap_;
        if (b.pages > 1 || (y > 0 && y + ink > bodyHeight_)) {
            if (y > 0) ++page;
            y = 0;
        }
        b.firstPage = page;
        b.top = y;
        page += b.pages - 1;
        y += b.height;
    }
    pages_ = page + 1;
}

QString PagedReport::pageNumberText(int page) const {
    return formatArgs(Translate(QStringLiteral("Page %s of %s")),
                      {QString::number(page + 1), QString::number(pages_)});
}

void PagedReport::paintPage(QPainter& painter, int page) const {
    // The header: the title on the left, the page number on the right, a
    // thin rule below.
    painter.save();
    painter.setFont(headerFont_);
    painter.setPen(Qt::black);
    const QFontMetricsF fm(headerFont_, &device_);
    const QRectF line(0, 0, width_, fm.height());
    const QString number = pageNumberText(page);
    const qreal numberWidth = fm.horizontalAdvance(number);
    painter.drawText(line, Qt::AlignRight | Qt::AlignVCenter, number);
    const QString title = fm.elidedText(title_, Qt::ElideRight, std::max<qreal>(0, width_ - numberWidth - fm.height()));
    painter.drawText(line, Qt::AlignLeft | Qt::AlignVCenter, title);
    QPen rule(QColor(0x99, 0x99, 0x99));
    rule.setWidthF(std::max<qreal>(1, device_.logicalDpiY() / 144.0));
    painter.setPen(rule);
    const qreal ruleY = fm.height() * 1.2;
    painter.drawLine(QPointF(0, ruleY), QPointF(width_, ruleY));
    painter.restore();

    for (const Block& b : blocks_) {
        if (!b.doc || page < b.firstPage || page >= b.firstPage + b.pages) continue;
        const int k = page - b.firstPage;
        painter.save();
        QAbstractTextDocumentLayout::PaintContext context;
        context.palette.setColor(QPalette::Text, Qt::black);
        if (b.pages > 1) {
            painter.translate(0, headerHeight_ - k * bodyHeight_);
            context.clip = QRectF(0, k * bodyHeight_, width_, bodyHeight_);
        } else {
            painter.translate(0, headerHeight_ + b.top);
            context.clip = QRectF(0, 0, width_, b.height);
        }
        painter.setClipRect(context.clip);
        b.doc->documentLayout()->draw(&painter, context);
        painter.restore();
    }
}

// ---- the job ----

PagingJob::PagingJob(const QString& html, QPagedPaintDevice& device, bool cancelWhilePainting, QObject* parent)
    : QObject(parent), html_(html), device_(device), cancelWhilePainting_(cancelWhilePainting) {}

PagingJob::~PagingJob() {
    if (!thread_) return;
    stop_.store(true);
    thread_->wait();
    delete thread_;
}

void PagingJob::start() {
    if (thread_) return;
    thread_ = QThread::create([this] {
        const PagingEnd end = run();
        QMetaObject::invokeMethod(this, [this, end] { emit finished(end); }, Qt::QueuedConnection);
    });
    thread_->start();
}

void PagingJob::cancel() {
    stop_.store(true);
}

bool PagingJob::cancellable() const {
    return cancelWhilePainting_ || !painting_.load();
}

PagingEnd PagingJob::run() {
    // Progress in thousandths: laying out is most of the work, painting the rest.
    constexpr int kTotal = 1000, kLaidOut = 800;
    int shown = -1;
    const auto tell = [&](int done) {
        if (done == shown) return;
        shown = done;
        emit progress(done, kTotal);
    };
    tell(0);
    PagedReport report(html_, device_);
    const qsizetype blocks = std::max<qsizetype>(1, report.blockCount());
    if (!report.layOutAll([this] { return stop_.load(); },
                          [&](qsizetype done) { tell(int(kLaidOut * done / blocks)); }) ||
        stop_.load())
        return PagingEnd::Cancelled;
    report.placeBlocks();
    QPainter painter;
    if (!painter.begin(&device_)) return PagingEnd::Failed;
    painting_.store(true);
    const int pages = report.pageCount();
    for (int p = 0; p < pages; ++p) {
        if (cancelWhilePainting_ && stop_.load()) {
            painter.end();
            return PagingEnd::Cancelled;
        }
        if (p > 0 && !device_.newPage()) {
            painter.end();
            return PagingEnd::Failed;
        }
        report.paintPage(painter, p);
        tell(kLaidOut + (kTotal - kLaidOut) * (p + 1) / pages);
    }
    return painter.end() ? PagingEnd::Done : PagingEnd::Failed;
}

PagingEnd runShowingProgress(QWidget* parent, PagingJob& job, const QString& text) {
    QApplication::setOverrideCursor(Qt::BusyCursor);
    QDialog window(parent);
    window.setWindowModality(Qt::WindowModal);
    if (parent) window.setWindowTitle(parent->window()->windowTitle());
    auto* layout = new QVBoxLayout(&window);
    auto* label = new QLabel(text);
    auto* bar = new QProgressBar;
    bar->setRange(0, 1000);
    bar->setValue(0);
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Cancel);
    layout->addWidget(label);
    layout->addWidget(bar);
    layout->addWidget(buttons);
    window.setMinimumWidth(window.fontMetrics().horizontalAdvance(text) + 80);
    QPushButton* cancel = buttons->button(QDialogButtonBox::Cancel);
    // Cancel, Escape and the window's close box all ask the run to stop;
    // the window stays until it has.
    const auto askToStop = [&] {
        if (!job.cancellable()) return;
        job.cancel();
        cancel->setEnabled(false);
    };
    QObject::connect(buttons, &QDialogButtonBox::rejected, &window, askToStop);
    QObject::connect(&window, &QDialog::rejected, &window, [&] {
        askToStop();
        window.show();
    });
    QObject::connect(&job, &PagingJob::progress, bar, [&](int done, int total) {
        bar->setMaximum(total);
        bar->setValue(done);
        if (!job.cancellable()) cancel->setEnabled(false);
    });
    QEventLoop loop;
    bool ended = false;
    PagingEnd end = PagingEnd::Cancelled;
    QObject::connect(&job, &PagingJob::finished, &loop, [&](PagingEnd e) {
        ended = true;
        end = e;
        loop.quit();
    });
    // Past a short moment the progress shows; a quick run shows only the cursor.
    QTimer later;
    later.setSingleShot(true);
    QObject::connect(&later, &QTimer::timeout, &window, [&] {
        if (!ended) window.show();
    });
    later.start(300);
    job.start();
    // The loop also ends when the program quits (the main window closed):
    // the run then stops, and the job's owner waits for it.
    if (!ended) loop.exec();
    if (!ended) job.cancel();
    window.hide();
    QApplication::restoreOverrideCursor();
    return ended ? end : PagingEnd::Cancelled;
}

}  // namespace report

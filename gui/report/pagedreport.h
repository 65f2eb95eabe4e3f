#pragma once
#include <QFont>
#include <QObject>
#include <QString>
#include <QVector>
#include <atomic>
#include <condition_variable>
#include <functional>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

class QPagedPaintDevice;
class QPainter;
class QTextDocument;
class QThread;
class QWidget;

// The loading list on the pages of a printer or PDF writer, laid out once:
// each block of the report (the heading with the summary, a container, the
// loads not placed) is a document of its own, laid out at the page's width
// and put on the pages by its height. So a block is laid out once, whatever
// the language and wherever its lines wrap, and a break moved for one block
// moves the blocks after it without laying anything out again.
namespace report {

class PagedReport {
public:
    // The report's HTML (report::loadingListHtml) for device's pages. The
    // device is only read here; it is painted on by paintPage.
    PagedReport(const QString& html, QPagedPaintDevice& device);
    ~PagedReport();
    PagedReport(const PagedReport&) = delete;
    PagedReport& operator=(const PagedReport&) = delete;

    // The steps, in order: each block laid out (blockCount of them), the
    // pages counted, each page painted.
    qsizetype blockCount() const { return qsizetype(blocks_.size()); }
    void layOutBlock(qsizetype index);
    // Every block laid out, on as many threads as the machine has cores (at
    // most four): the blocks are documents of their own. Stops early when
    // stopped() says so; laidOut(n) tells, on the calling thread, that n
    // blocks are done. False when stopped. The helping threads wait until
    // this object is destroyed: a laid-out text keeps the fonts of the
    // thread that laid it out, and those live as long as their thread.
    bool layOutAll(const std::function<bool()>& stopped = {},
                   const std::function<void(qsizetype)>& laidOut = {});
    void placeBlocks();
    int pageCount() const { return pages_; }
    // Paints page (from 0) with painter, which is active on the device; the
    // device's newPage before each page but the first is the caller's.
    void paintPage(QPainter& painter, int page) const;

    // The text of the small header repeated on every page: the title, and
    // "Page 3 of 68" (translated).
    QString title() const { return title_; }
    QString pageNumberText(int page) const;

private:
    struct Block {
        std::unique_ptr<QTextDocument> doc;
        qreal height = 0;
        int firstPage = 0;
        int pages = 1;   // more than one only for a block taller than a page
        qreal top = 0;   // on its first page, from the top of the text area
    };
    QPagedPaintDevice& device_;
    QString head_, tail_;
    QStringList blockHtml_;
    std::vector<Block> blocks_;
    QFont font_, headerFont_;
    qreal width_ = 0;       // of the text area
    qreal bodyHeight_ = 0;  // of the text area below the header
    qreal headerHeight_ = 0;
    qreal gap_ = 0;  // between two blocks on a page
    QString title_;
    int pages_ = 0;
    // The threads that helped lay out, waiting for the end.
    std::vector<std::thread> helpers_;
    std::mutex helpersMutex_;
    std::condition_variable helpersReleased_;
    bool released_ = false;
};

// How a paging run ended.
enum class PagingEnd { Done, Cancelled, Failed };

// A PagedReport laid out and painted on a thread of its own, so the window
// keeps painting and answering. The device belongs to the job from start()
// until finished, and must outlive it.
class PagingJob : public QObject {
    Q_OBJECT
public:
    // cancelWhilePainting: whether Cancel still stops the run once pages are
    // painted (a PDF in memory can be dropped; a print job, once begun, is
    // the printing system's to withdraw).
    PagingJob(const QString& html, QPagedPaintDevice& device, bool cancelWhilePainting,
              QObject* parent = nullptr);
    // Asks the run to stop and waits for it.
    ~PagingJob() override;

    void start();
    // Asks the run to stop after its current step; finished follows.
    void cancel();
    bool cancellable() const;

signals:
    // Steps done of all (one a block and one a page), now and then.
    void progress(int done, int total);
    // Once, from the event loop of the thread that made the job.
    void finished(report::PagingEnd end);

private:
    PagingEnd run();

    QString html_;
    QPagedPaintDevice& device_;
    bool cancelWhilePainting_;
    std::atomic<bool> stop_{false};
    std::atomic<bool> painting_{false};
    QThread* thread_ = nullptr;
};

// Runs job with the busy cursor; past a short moment a window over parent
// shows text, the progress and Cancel. Returns how the run ended.
PagingEnd runShowingProgress(QWidget* parent, PagingJob& job, const QString& text);

}  // namespace report

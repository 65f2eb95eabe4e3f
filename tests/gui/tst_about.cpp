// The about window: the rain's arithmetic, the hidden picture, the Info
// menu, the pages and the licence it opens, closing.
#include <QAction>
#include <QFile>
#include <QLabel>
#include <QMenu>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTimer>
#include <QtTest>
#include <memory>

#include "core/about/rain.h"
#include "core/config.h"
#include "core/i18n/catalogue.h"
#include "core/platform/files.h"
#include "core/startup.h"
#include "gui/about/aboutwindow.h"
#include "gui/about/rainimage.h"
#include "gui/mainwindow/mainwindow.h"
#include "support/formparts.h"
#include "support/programnames.h"
#include "support/recordinguserio.h"
#include "support/startedform.h"

namespace {

// Records what the rain draws, in order.
struct RecordingSurface : rain::RainSurface {
    // One record per call the rain makes on the surface; an erase stores -1 for the character and
    // brightness it has no use for.
    struct Call {
        char kind;  // 'e' erase, 't' trail, 'h' head
        int column, row, charIndex, brightness;
    };
    // Kept in call order, so a test can read the kinds as a string such as "eth" and check that
    // the erase comes before the trail and the head.
    QList<Call> calls;
    void eraseCell(int column, int row) override { calls.append({'e', column, row, -1, -1}); }
    void drawChar(int column, int row, int charIndex, int brightness, bool head) override {
        calls.append({head ? 'h' : 't', column, row, charIndex, brightness});
    }
};

// Passes every call on to an image surface and keeps, per cell, the last
// thing drawn there in call order; paint() then builds the image the calls
// must produce, copying the same glyphs cell by cell.
struct ReferenceSurface : rain::RainSurface {
    // The surface under test; it is only referred to, so it must outlive this reference.
    RainImage& img;
    // Rounded up so that a cell the image cuts at its right or bottom edge still counts: a width
    // of 2395 with 8-pixel cells gives (2395 + 7) / 8 = 300 columns.
    int columns, rows;
    // Row-major, one entry per cell, pointing at the glyph pixels the image surface itself uses,
    // so paint() copies exactly the same pixels; all start null, as a freshly reset image is all
    // black.
    std::vector<const quint32*> cells;  // null: black
    explicit ReferenceSurface(RainImage& i)
        : img(i),
          columns((i.image().width() + i.cellWidth() - 1) / i.cellWidth()),
          rows((i.image().height() + i.cellHeight() - 1) / i.cellHeight()),
          cells(static_cast<std::size_t>(columns * rows), nullptr) {}
    // Cells outside the grid are dropped, as the image surface clips them; without the check a
    // far-off draw would index past the vector.
    void set(int column, int row, const quint32* g) {
        if (column >= 0 && row >= 0 && column < columns && row < rows)
            cells[static_cast<std::size_t>(row * columns + column)] = g;
    }
    // Records first, then forwards, so the reference and the image see the same call sequence.
    void eraseCell(int column, int row) override {
        set(column, row, nullptr);
        img.eraseCell(column, row);
    }
    // The glyph is looked up with the same character, brightness and head flag the image will draw
    // with.
    void drawChar(int column, int row, int charIndex, int brightness, bool head) override {
        set(column, row, img.glyph(charIndex, brightness, head));
        img.drawChar(column, row, charIndex, brightness, head);
    }
    // Only forwarded: the image draws when the tick ends, so the reference may be compared only
    // after a tick.
    void endTick() override { img.endTick(); }
    // Rebuilds the whole expected image from the cell table on every call, ignoring how the real
    // surface got there.
    QImage paint() const {
        // Same size and pixel ratio as the real image, so the QCOMPARE against it compares pixels,
        // not set-up.
        QImage out(img.image().size(), QImage::Format_RGB32);
        out.setDevicePixelRatio(img.image().devicePixelRatio());
        out.fill(Qt::black);
        // Each glyph buffer is w by h pixels, row after row, as the index y * w + x below reads
        // it.
        const int w = img.cellWidth(), h = img.cellHeight();
        for (int r = 0; r < rows; ++r)
            for (int c = 0; c < columns; ++c) {
                const quint32* g = cells[static_cast<std::size_t>(r * columns + c)];
                if (!g) continue;
                // The bounds clip the last row and column of cells: with an image 30 * 12 + 7
                // pixels high, row 30 gets only its top 7 pixel rows.
                for (int y = 0; y < h && r * h + y < out.height(); ++y)
                    for (int x = 0; x < w && c * w + x < out.width(); ++x)
                        out.setPixel(c * w + x, r * h + y, g[y * w + x]);
            }
        return out;
    }
};

// The literal rule: add the ring until the row is not negative.
int tailRowByLoop(int row, int rows) {
    // Starts the tail's length above the head and, while that is above row 0, adds the ring of
    // rows + 1 positions.
    int e = row - rain::kTailLength;
    while (e < 0) e += rows + 1;
    return e;
}

// A rain whose grid has exactly the given size, with one stream.
std::unique_ptr<rain::MatrixRain> oneStream(int rows, const rain::Stream& d) {
    // The grid is one column wide and exactly rows high, so rows() equals the argument.
    auto r = std::make_unique<rain::MatrixRain>(7);
    r->setUpGrid(rain::kCharWidth, rows * rain::kCharHeight);
    // A one-column grid holds two streams; both get the given state so neither keeps its own
    // set-up values.
    r->stream(0) = d;
    r->stream(1) = d;
    return r;
}

// A failed QVERIFY returns from this helper and marks the test failed; the file holds only the
// licence's first line.
void writeFile(const QString& path) {
    QFile f(path);
    QVERIFY(f.open(QIODevice::WriteOnly));
    f.write("MIT License\n");
}

}  // namespace

// The recorder catches message boxes and opened addresses instead of showing them; init() clears
// it before each test.
class TestAbout : public QObject {
    Q_OBJECT
    plat::InstalledRecorder io;
    // A QPointer turns null when the window deletes itself after closing, which the closing tests
    // check and which makes the delete in cleanup harmless.
    QPointer<AboutWindow> box;
    ProgramNames names;  // as start-up gives them, with version 1.0

    // Each call creates a fresh window with no parent and shows it without blocking.
    AboutWindow* openBox() {
        box = new AboutWindow(names);
        box->show();
        return box;
    }
    // Delivers pending deferred deletes, so a window that closed itself is gone before its pointer
    // is checked.
    void flushDeletes() { QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete); }

private slots:
    void initTestCase() { names = programNamesAtVersion1(); }
    void init() { io.reset(); }
    void cleanup() {
        // Resets the language so a test that loads German does not change the texts of the tests
        // after it.
        ResetLanguage();
        delete box.data();
        flushDeletes();
    }

    // ---- arithmetic ----

    void colours_data() {
        // Head and trail colours are given as red, green and blue; at brightness 0 both are black.
        QTest::addColumn<int>("brightness");
        QTest::addColumn<QList<int>>("head");
        QTest::addColumn<QList<int>>("trail");
        QTest::newRow("0") << 0 << QList<int>{0, 0, 0} << QList<int>{0, 0, 0};
        QTest::newRow("50") << 50 << QList<int>{74, 127, 49} << QList<int>{24, 42, 16};
        QTest::newRow("99") << 99 << QList<int>{148, 252, 98} << QList<int>{49, 84, 32};
    }
    void colours() {
        QFETCH(int, brightness);
        QFETCH(QList<int>, head);
        QFETCH(QList<int>, trail);
        QCOMPARE(rain::headColour(brightness), (rain::Rgb{head[0], head[1], head[2]}));
        QCOMPARE(rain::trailColour(brightness), (rain::Rgb{trail[0], trail[1], trail[2]}));
    }

    // Expected erase rows for the head's row on two grid heights, including heads just past the
    // last row.
    void tailEraseRow_data() {
        QTest::addColumn<int>("rows");
        QTest::addColumn<int>("row");
        QTest::addColumn<int>("erased");
        // 33 rows: 6 above the head, or 28 below it for heads in rows 0 to 5.
        QTest::newRow("33/0") << 33 << 0 << 28;
        QTest::newRow("33/5") << 33 << 5 << 33;
        QTest::newRow("33/6") << 33 << 6 << 0;
        QTest::newRow("33/20") << 33 << 20 << 14;
        QTest::newRow("33/34") << 33 << 34 << 28;
        // 50 rows: 40 above the head, or 11 below it for heads in rows 0 to 39.
        QTest::newRow("50/0") << 50 << 0 << 11;
        QTest::newRow("50/39") << 50 << 39 << 50;
        QTest::newRow("50/40") << 50 << 40 << 0;
        QTest::newRow("50/51") << 50 << 51 << 11;
    }
    void tailEraseRow() {
        QFETCH(int, rows);
        QFETCH(int, row);
        QFETCH(int, erased);
        QCOMPARE(rain::tailEraseRow(row, rows), erased);
    }

    // Every height from 0 rows, and every head row up to rows + 1, the last position before the
    // head wraps.
    void tailEraseRowMatchesTheRingRuleOnEveryGrid() {
        // Tiny grids wrap the ring several times over.
        for (int h = 0; h <= 90; ++h)
            for (int row = 0; row <= h + 1; ++row)
                QCOMPARE(rain::tailEraseRow(row, h), tailRowByLoop(row, h));
    }

    // One column per 8 pixels, rounded down, and two streams per column up to the cap: 7 pixels
    // give no column, 462 pixels give 57 columns and 114 streams, and 2500 columns or more stay at
    // 5000.
    void streamCounts_data() {
        QTest::addColumn<int>("pixelWidth");
        QTest::addColumn<int>("streams");
        QTest::newRow("0 px") << 0 << 0;
        QTest::newRow("7 px") << 7 << 0;
        QTest::newRow("8 px") << 8 << 2;
        QTest::newRow("462 px") << 462 << 114;
        QTest::newRow("2500 columns") << 2500 * 8 << 5000;
        QTest::newRow("2501 columns") << 2501 * 8 << 5000;
        QTest::newRow("12500 columns") << 100000 << 5000;
    }
    // The same count must come from setting up a grid and from the free functions.
    void streamCounts() {
        QFETCH(int, pixelWidth);
        QFETCH(int, streams);
        rain::MatrixRain r(1);
        r.setUpGrid(pixelWidth, 413);
        QCOMPARE(r.streamCount(), streams);
        QCOMPARE(rain::streamCountFor(rain::gridColumns(pixelWidth)), streams);
        // Columns in turn, two streams each until the cap.
        for (int i = 0; i < r.streamCount(); ++i) {
            // Stream i sits in column i modulo the column count, so with 57 columns streams 0 and
            // 57 share column 0.
            QCOMPARE(r.stream(i).column, i % r.columns());
            QVERIFY(r.stream(i).row >= 0 && r.stream(i).row < r.rows());
            QVERIFY(r.stream(i).speed >= 1 && r.stream(i).speed <= 3);
            QVERIFY(r.stream(i).brightness >= 0 && r.stream(i).brightness <= 99);
        }
        // One more stream is added unless there are none or the cap is reached: 114 becomes 115,
        // while 0 and 5000 stay.
        r.addStream();
        QCOMPARE(r.streamCount(), std::min(streams + (streams ? 1 : 0), rain::kMaxStreams));
        RecordingSurface s;
        // A rain without streams draws nothing on its first tick; any other draws something.
        r.tick(s);
        QCOMPARE(s.calls.isEmpty(), r.streamCount() == 0);
    }

    // The kinds read e for erase, t for trail and h for head; a head in row 0 has no row above it
    // for a trail.
    void drawStreamErasesThenDrawsTrailAndHead_data() {
        QTest::addColumn<int>("row");
        QTest::addColumn<int>("brightness");
        QTest::addColumn<QString>("kinds");
        QTest::newRow("head in row 0: no trail") << 0 << 50 << "eh";
        QTest::newRow("head lower") << 7 << 50 << "eth";
        QTest::newRow("brightness 0 still erases") << 7 << 0 << "eth";
    }
    // The stream's fields are given as column, row, speed and brightness.
    void drawStreamErasesThenDrawsTrailAndHead() {
        QFETCH(int, row);
        QFETCH(int, brightness);
        QFETCH(QString, kinds);
        auto r = oneStream(33, {0, row, 1, brightness});
        RecordingSurface s;
        // Character 2 must reach the head, which comes last; the trail sits one row above the
        // head.
        r->drawStream(s, r->stream(0), 2);
        QString got;
        for (const auto& c : s.calls) got += QLatin1Char(c.kind);
        QCOMPARE(got, kinds);
        QCOMPARE(s.calls[0].row, rain::tailEraseRow(row, 33));
        if (row > 0) QCOMPARE(s.calls[1].row, row - 1);
        QCOMPARE(s.calls.last().row, row);
        QCOMPARE(s.calls.last().charIndex, 2);
        QCOMPARE(s.calls.last().brightness, brightness);
    }

    // A head in row 33 of 33 steps to 34 on tick 0, since every stream steps then; its next step
    // wraps it to row 0 with a new speed and brightness, but the same column.
    void headWrapsAfterRowCountPlusOne() {
        const int h = 33;
        auto r = oneStream(h, {0, h, 1, 40});
        RecordingSurface s;
        r->tick(s);  // tick 0: every stream steps
        QCOMPARE(r->stream(0).row, h + 1);
        QCOMPARE(r->stream(0).brightness, 40);
        // Speed is forced back to 1 because a wrap may pick a slower one, and the head should move
        // on each tick.
        r->stream(0).speed = 1;
        r->tick(s);
        QCOMPARE(r->stream(0).row, 0);
        QVERIFY(r->stream(0).speed >= 1 && r->stream(0).speed <= 3);
        QVERIFY(r->stream(0).brightness >= 0 && r->stream(0).brightness <= 99);
        QCOMPARE(r->stream(0).column, 0);

        // A full cycle has rows + 2 head positions.
        auto c = oneStream(h, {0, 0, 1, 40});
        int ticks = 0;
        do {
            c->stream(0).speed = 1;
            c->tick(s);
            ++ticks;
        } while (c->stream(0).row != 0);
        QCOMPARE(ticks, h + 2);
    }

    // At speed 3 the head moves on tick 0 and then on ticks 3 and 6, from row 5 to 6, 7 and 8; the
    // tick count keeps counting.
    void slowStreamsStepEverySpeedTicks() {
        auto r = oneStream(33, {0, 5, 3, 40});
        RecordingSurface s;
        QList<int> rows;
        for (int t = 0; t < 7; ++t) {
            r->tick(s);
            rows << r->stream(0).row;
        }
        QCOMPARE(rows, (QList<int>{6, 6, 6, 7, 7, 7, 8}));
        QCOMPARE(r->tickNumber(), 7);
    }

    // A 40 by 36 image with 8 by 12 cells, as the bounds below show; drawChar only queues the cell
    // until endTick.
    void imageSurfaceDrawsColouredCellsAndClips() {
        RainImage img;
        QFont f;
        f.setPixelSize(10);
        img.reset(QSize(40, 36), 1.0, f, QStringLiteral("tvn"));
        img.drawChar(1, 1, 0, 99, true);
        QCOMPARE(img.image().pixel(9, 15), qRgb(0, 0, 0));  // drawn when the tick ends
        img.endTick();
        int lit = 0;
        for (int y = 0; y < img.image().height(); ++y)
            for (int x = 0; x < img.image().width(); ++x) {
                const QRgb p = img.image().pixel(x, y);
                // Only the colour bits count; the alpha byte is ignored.
                if ((p & 0xffffffu) == 0) continue;
                ++lit;
                // Only the cell at column 1, row 1, never brighter than the head colour.
                QVERIFY(x >= 8 && x < 16 && y >= 12 && y < 24);
                // The upper bounds are the head colour at brightness 99 from the colour table
                // above.
                QVERIFY(qGreen(p) <= 252 && qRed(p) <= 148 && qBlue(p) <= 98);
            }
        QVERIFY(lit > 0);
        // Erasing the only lit cell must leave an image equal to a black one of the same format
        // and pixel ratio.
        img.eraseCell(1, 1);
        img.endTick();
        QCOMPARE(img.image(), [&] {
            QImage black(img.image().size(), img.image().format());
            black.fill(Qt::black);
            black.setDevicePixelRatio(img.image().devicePixelRatio());
            return black;
        }());
        // Cells partly or wholly outside the image are clipped.
        img.drawChar(4, 2, 1, 99, true);
        // Far-off and negative cells must neither fail nor change the image's size.
        img.drawChar(100, 100, 1, 99, true);
        img.eraseCell(-1, 5);
        img.endTick();
        QCOMPARE(img.image().size(), QSize(40, 36));
    }

    // With a 413-pixel grid of 12-pixel rows the rain has 34 rows; the images have more cell rows
    // than that, or cut cells at their edges, or carry 5000 streams.
    void imageMatchesTheCellsDrawnInOrder_data() {
        QTest::addColumn<qreal>("dpr");
        QTest::addColumn<int>("columns");
        QTest::addColumn<QSize>("imageSize");
        // A full grid with the rows a stream wraps through; an image cutting
        // cells at its right and bottom edge; a dense rain at the cap.
        QTest::newRow("grid 1x") << 1.0 << 300 << QSize(300 * 8, 37 * 12);
        QTest::newRow("grid 1.5x") << 1.5 << 300 << QSize(300 * 8, 37 * 12);
        QTest::newRow("cut edges 1.5x") << 1.5 << 300 << QSize(300 * 8 - 5, 30 * 12 + 7);
        QTest::newRow("cap 1x") << 1.0 << 2500 << QSize(2500 * 8, 36 * 12);
    }

    // However the image surface orders, merges or skips its writes, after
    // every tick it shows exactly the last thing drawn in each cell.
    void imageMatchesTheCellsDrawnInOrder() {
        QFETCH(qreal, dpr);
        QFETCH(int, columns);
        QFETCH(QSize, imageSize);
        // The constructor argument is used as given in every test; only the grid size differs
        // between rows.
        rain::MatrixRain r(11);
        r.setUpGrid(columns * rain::kCharWidth, 413);
        RainImage img;
        QFont f;
        f.setPixelSize(10);
        img.reset(imageSize, dpr, f, QStringLiteral("tvn"));
        ReferenceSurface ref(img);
        for (int tick = 0; tick < 90; ++tick) {
            r.tick(ref);
            // The 2500-column grid is compared only on ticks 14, 29, 44, 59, 74 and 89.
            if (columns > 300 && tick % 15 != 14) continue;
            QCOMPARE(img.image(), ref.paint());
        }
        // A restart clears the image and its memory of what is drawn.
        img.reset(imageSize, dpr, f, QStringLiteral("tvn"));
        ReferenceSurface fresh(img);
        r.restartStreams();
        for (int tick = 0; tick < 5; ++tick) r.tick(fresh);
        QCOMPARE(img.image(), fresh.paint());
    }

    // ---- window ----

    void layoutAndTexts() {
        openBox();
        // Sizes, geometry and texts are checked at fixed pixel values and in English.
        QVERIFY(QTest::qWaitForWindowExposed(box));
        QCOMPARE(box->size(), QSize(446, 374));
        QCOMPARE(box->centralPanel->geometry(), QRect(48, 42, 350, 291));
        QCOMPARE(box->hiddenPanel->geometry(), QRect(61, 77, 324, 220));
        QVERIFY(!box->hiddenPanel->isVisible());
        QCOMPARE(box->windowTitle(), QStringLiteral("About Loadrix"));
        QCOMPARE(box->productLabel->text(), QStringLiteral("Loadrix 1.0"));
        QCOMPARE(box->okButton->text(), QStringLiteral("OK"));
        QCOMPARE(box->infoButton->text(), QStringLiteral("Info"));
        QCOMPARE(box->infoMenu->actions().size(), 3);
        QCOMPARE(box->siteLink->toolTip(), QStringLiteral("http://" LOADRIX_WEB_SITE "/"));
        // Focus reaches the OK button through events, so the comparison is retried until it holds.
        QTRY_COMPARE(QApplication::focusWidget(), box->okButton);
        QVERIFY(box->rainTimer->isActive());
        QCOMPARE(box->rainTimer->interval(), 50);
        // Images at their sizes for the window's pixel density.
        const qreal dpr = box->devicePixelRatioF();
        QCOMPARE(box->logo->pixmap().size(), (QSizeF(344, 105) * dpr).toSize());
        QCOMPARE(box->hiddenPicture->pixmap().size(), (QSizeF(320, 214) * dpr).toSize());
        box->pixelDensityChanged();
        QCOMPARE(box->logo->pixmap().size(), (QSizeF(344, 105) * dpr).toSize());
    }

    void textsFollowTheChosenLanguage() {
        // The German catalogue is loaded from the source tree's language folder; an empty licence
        // folder list forces the not-found message, whose texts must then be German too.
        LoadLanguageIn(QStringLiteral(LOADRIX_SOURCE_DIR "/Languages"), QStringLiteral("German.lang.txt"), 0);
        openBox();
        QCOMPARE(box->windowTitle(), QStringLiteral("Über Loadrix"));
        QCOMPARE(box->licenseAction->text(), QStringLiteral("Lizenz..."));
        box->licenseFolders = {};
        box->licenseAction->trigger();
        QCOMPARE(io.messages.value(0).text, QStringLiteral("Datei nicht gefunden!"));
        QCOMPARE(io.messages.value(0).caption, QStringLiteral("Lizenz"));
    }

    void rainIsPaintedAroundThePanel() {
        openBox();
        QVERIFY(QTest::qWaitForWindowExposed(box));
        // The timer is stopped so only these three manual ticks draw, with every stream at full
        // brightness.
        box->rainTimer->stop();
        for (int i = 0; i < box->rain().streamCount(); ++i) box->rain().stream(i).brightness = 99;
        for (int i = 0; i < 3; ++i) box->rainTick();
        const QImage shot = box->grab().toImage();
        const qreal dpr = shot.devicePixelRatio();
        const QRect panel = box->centralPanel->geometry();
        int lit = 0;
        for (int y = 0; y < box->height(); ++y)
            for (int x = 0; x < box->width(); ++x)
                if (!panel.contains(x, y) && (shot.pixel(int(x * dpr), int(y * dpr)) & 0xffffffu) != 0) ++lit;
        QVERIFY(lit > 0);
        // The panel covers the rain: its black background is untouched.
        const QPoint inside = panel.topLeft() + QPoint(200, 180);
        QCOMPARE(shot.pixel(inside * dpr) & 0xffffffu, 0u);
    }

    // The grid follows the outer size, at least the window's, and holds two streams per column.
    void gridIsSizedOnceAndResizeRestartsTheStreams() {
        openBox();
        const int columns = box->rain().columns();
        QCOMPARE(columns, box->outerWidth / 8);
        QCOMPARE(box->rain().rows(), box->outerHeight / 12);
        QVERIFY(box->outerWidth >= 446 && box->outerHeight >= 374);
        QCOMPARE(box->rain().streamCount(), 2 * columns);
        for (int i = 0; i < 5; ++i) box->rainTick();
        QCOMPARE(box->rain().tickNumber(), 5);
        // A resize keeps the grid and the tick count but restarts the streams and clears the rain
        // image.
        box->setFixedSize(300, 200);
        QTRY_COMPARE(box->size(), QSize(300, 200));
        QCOMPARE(box->rain().columns(), columns);
        QCOMPARE(box->rain().tickNumber(), 5);
        QCOMPARE(box->rain().streamCount(), 2 * columns);
        // Cleared with the restart.
        const QImage& img = box->rainImage().image();
        QImage black(img.size(), img.format());
        black.fill(Qt::black);
        black.setDevicePixelRatio(img.devicePixelRatio());
        QCOMPARE(img, black);
    }

    // Each slide step is driven by hand until the timer stops; the panel ends at x 448 with y
    // unchanged, and a double-click on the picture puts it back at once, without a slide back.
    void hiddenPictureSlidesOutIn80StepsAndBack() {
        QCOMPARE(about::slideSteps(48, 446), 80);
        openBox();
        QVERIFY(QTest::qWaitForWindowExposed(box));
        box->iconDoubleClicked();
        QVERIFY(box->hiddenPanel->isVisible());
        QVERIFY(box->slideTimer->isActive());
        QCOMPARE(box->slideTimer->interval(), 5);
        int steps = 0;
        while (box->slideTimer->isActive() && steps < 1000) {
            box->slideStep();
            ++steps;
        }
        QCOMPARE(steps, 80);
        QCOMPARE(box->centralPanel->x(), 448);
        QCOMPARE(box->centralPanel->y(), 42);
        box->hiddenPictureDoubleClicked();
        QVERIFY(!box->hiddenPanel->isVisible());
        QCOMPARE(box->centralPanel->pos(), QPoint(48, 42));
    }

    // One step moves the panel from x 48 to 53; double-clicks in either direction while it slides
    // change nothing.
    void doubleClicksWhileSlidingAreIgnored() {
        openBox();
        QVERIFY(QTest::qWaitForWindowExposed(box));
        QTest::mouseDClick(box->programIcon, Qt::LeftButton);
        QVERIFY(box->slideTimer->isActive());
        box->slideStep();
        QCOMPARE(box->centralPanel->x(), 53);
        box->hiddenPictureDoubleClicked();
        box->iconDoubleClicked();
        QVERIFY(box->hiddenPanel->isVisible());
        QCOMPARE(box->centralPanel->x(), 53);
        // The real timer finishes the slide.
        QTRY_VERIFY(!box->slideTimer->isActive());
        QCOMPARE(box->centralPanel->x(), 448);
        QTest::mouseDClick(box->hiddenPicture, Qt::LeftButton);
        QCOMPARE(box->centralPanel->x(), 48);
    }

    void infoButtonTogglesTheMenu() {
        openBox();
        QVERIFY(QTest::qWaitForWindowExposed(box));
        // The clock starts 48 milliseconds before the 32-bit counter wraps, so the half-second
        // menu wait crosses the wrap.
        std::uint32_t now = 0xffffffd0u;  // also across the counter's wrap
        box->tickCount = [&now] { return now; };
        QList<QPoint> shown;
        box->popupMenu = [&](QMenu* menu, const QPoint& at) {
            QCOMPARE(menu, box->infoMenu);
            shown << at;
            now += 500;  // the user looks at the menu for half a second
        };
        box->infoClicked();
        QCOMPARE(shown.size(), 1);
        QCOMPARE(shown[0], box->infoButton->mapToGlobal(QPoint(0, box->infoButton->height())));
        // A click 60 ms after the menu returns is taken as the press that closed it and dropped;
        // one 60 ms later opens it again.
        now += 60;  // the press that closed the menu reaches the button
        box->infoClicked();
        QCOMPARE(shown.size(), 1);
        now += 60;  // a new click opens it again
        box->infoClicked();
        QCOMPARE(shown.size(), 2);
        now += 150;  // a later click, not the closing press
        box->infoClicked();
        QCOMPARE(shown.size(), 3);
    }

    void pagesOpenFixedAddresses_data() {
        QTest::addColumn<QString>("which");
        QTest::addColumn<QString>("address");
        QTest::newRow("acknowledgements")
            << "creditsAction"
            << "https://" LOADRIX_WEB_SITE "/blog/credits-and-acknowledgements/";
        QTest::newRow("uninstall") << "uninstallAction"
                                   << "http://" LOADRIX_WEB_SITE "/blog/how-to-uninstall-torvane-software/";
        QTest::newRow("domain link") << "siteLink"
                                     << "http://" LOADRIX_WEB_SITE "/";
    }
    // Each item or the link must open its address once, show no message and leave the window open.
    void pagesOpenFixedAddresses() {
        QFETCH(QString, which);
        QFETCH(QString, address);
        openBox();
        QVERIFY(QTest::qWaitForWindowExposed(box));
        if (which == "creditsAction") box->creditsAction->trigger();
        if (which == "uninstallAction") box->uninstallAction->trigger();
        if (which == "siteLink") QTest::mouseClick(box->siteLink, Qt::LeftButton);
        QCOMPARE(io.openedUrls.size(), 1);
        QCOMPARE(io.openedUrls[0].toString(), address);
        QVERIFY(io.messages.isEmpty());
        QVERIFY(box);  // the window stays open
    }

    // Layout words: exe puts the licence beside the program, data in the installed folder,
    // exe-link makes it a link to a real file, exe-dangling a link to a missing one, and
    // exe-folder a folder of that name.
    void licenseOpensTheFileOrSaysItIsMissing_data() {
        QTest::addColumn<QString>("layout");
        QTest::addColumn<QString>("opened");  // folder of the file opened, "" = message
        QTest::newRow("beside the program") << "exe"
                                            << "exe";
        QTest::newRow("installed") << "data"
                                   << "data";
        QTest::newRow("both: beside wins") << "exe data"
                                           << "exe";
        QTest::newRow("symbolic link") << "exe-link"
                                       << "exe";
        QTest::newRow("dangling link, installed copy") << "exe-dangling data"
                                                       << "data";
        QTest::newRow("a folder of that name") << "exe-folder"
                                               << "";
        QTest::newRow("nowhere") << ""
                                 << "";
    }
    // The folders are searched in the order given, so a licence beside the program wins over the
    // installed one.
    void licenseOpensTheFileOrSaysItIsMissing() {
        QFETCH(QString, layout);
        QFETCH(QString, opened);
        QTemporaryDir tmp;
        const QString exe = tmp.filePath("bin"), data = tmp.filePath("share");
        QVERIFY(QDir().mkpath(exe) && QDir().mkpath(data));
        const QStringList parts = layout.split(' ', Qt::SkipEmptyParts);
        if (parts.contains("exe")) writeFile(exe + "/license.txt");
        if (parts.contains("data")) writeFile(data + "/license.txt");
        if (parts.contains("exe-link")) {
            writeFile(tmp.filePath("real.txt"));
            QVERIFY(QFile::link(tmp.filePath("real.txt"), exe + "/license.txt"));
        }
        if (parts.contains("exe-dangling"))
            QVERIFY(QFile::link(tmp.filePath("gone.txt"), exe + "/license.txt"));
        if (parts.contains("exe-folder")) QVERIFY(QDir().mkpath(exe + "/license.txt"));

        openBox();
        // Only these two temporary folders are searched, so a licence elsewhere cannot be found.
        box->licenseFolders = {exe, data};
        box->licenseAction->trigger();
        if (opened.isEmpty()) {
            QVERIFY(io.openedUrls.isEmpty());
            QCOMPARE(io.messages.size(), 1);
            QCOMPARE(io.messages[0].text, QStringLiteral("File not found!"));
            QCOMPARE(io.messages[0].caption, QStringLiteral("License"));
            // A missing licence shows one error message with only an OK button and opens nothing.
            QCOMPARE(io.messages[0].icon, plat::MsgIcon::Error);
            QCOMPARE(io.messages[0].buttons, int(plat::MbOk));
        } else {
            QVERIFY(io.messages.isEmpty());
            QCOMPARE(io.openedUrls.size(), 1);
            const QString folder = opened == "exe" ? exe : data;
            // A link is opened by its own path beside the program, not by the path of its target.
            QCOMPARE(io.openedUrls[0], QUrl::fromLocalFile(folder + "/license.txt"));
        }
        QVERIFY(box);
    }

    // The folder comes from the executable's path that the build defines; the file must be
    // readable and start with the licence's heading.
    void theShippedLicenseIsFoundBesideTheProgram() {
        // The build copies it beside the program.
        const QString path =
            about::findLicenseFile({QFileInfo(QStringLiteral(LOADRIX_EXECUTABLE)).absolutePath()});
        QVERIFY(!path.isEmpty());
        QFile f(path);
        QVERIFY(f.open(QIODevice::ReadOnly));
        const QByteArray text = f.readAll();
        QVERIFY(text.startsWith("MIT License"));
        QVERIFY(text.contains("Copyright (c) 2026 TORVANE"));
    }

    // 1 stands for the OK button and 2 for the Info button.
    void escapeOnEitherButtonCloses_data() {
        QTest::addColumn<int>("button");
        QTest::newRow("OK") << 1;
        QTest::newRow("Info") << 2;
    }
    void escapeOnEitherButtonCloses() {
        QFETCH(int, button);
        openBox();
        QVERIFY(QTest::qWaitForWindowExposed(box));
        QPushButton* b = button == 1 ? box->okButton : box->infoButton;
        b->setFocus();
        QTest::keyClick(b, Qt::Key_Escape);
        // Closing deletes the window later, so pending deletes are delivered before the pointer is
        // checked.
        flushDeletes();
        QVERIFY(box.isNull());
    }

    void okClosesAndDestroys() {
        openBox();
        QTest::mouseClick(box->okButton, Qt::LeftButton);
        flushDeletes();
        QVERIFY(box.isNull());
    }

    void draggingMovesTheWindow() {
        openBox();
        QVERIFY(QTest::qWaitForWindowExposed(box));
        const QPoint start = box->pos();
        // A press at (5, 5) and a move to (25, 15) with the left button held must move the window
        // by (20, 10).
        QTest::mousePress(box->productLabel, Qt::LeftButton, {}, QPoint(5, 5));
        // The move event is built by hand so that it can carry the held left button.
        QMouseEvent move(QEvent::MouseMove, QPointF(25, 15), box->productLabel->mapToGlobal(QPointF(25, 15)),
                         Qt::NoButton, Qt::LeftButton, {});
        QCoreApplication::sendEvent(box->productLabel, &move);
        QCOMPARE(box->pos(), start + QPoint(20, 10));
        QTest::mouseRelease(box->productLabel, Qt::LeftButton, {}, QPoint(25, 15));
        // After the release, a move with no button held must leave the window where it is.
        QMouseEvent after(QEvent::MouseMove, QPointF(45, 45), box->productLabel->mapToGlobal(QPointF(45, 45)),
                          Qt::NoButton, Qt::NoButton, {});
        QCoreApplication::sendEvent(box->productLabel, &after);
        QCOMPARE(box->pos(), start + QPoint(20, 10));
    }

    // The timer callback runs inside the modal window's event loop, checks that a modal about
    // window is shown and clicks OK; each of two rounds must find a new one.
    void aboutCommandOpensANewWindowEachTime() {
        StartedForm form;
        int opened = 0;
        for (int round = 0; round < 2; ++round) {
            QTimer::singleShot(0, [&] {
                AboutWindow* about = form.findChild<AboutWindow*>();
                QVERIFY(about && about->isModal() && about->isVisible());
                ++opened;
                about->okButton->click();
            });
            part<QAction>(form, "aboutAction")->trigger();  // returns when the window has closed
            flushDeletes();
            // After the deletes are delivered no about window remains as a child of the form.
            QVERIFY(!form.findChild<AboutWindow*>());
        }
        QCOMPARE(opened, 2);
    }
};

QTEST_MAIN(TestAbout)
#include "tst_about.moc"

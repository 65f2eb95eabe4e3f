#pragma once
#include <QElapsedTimer>
#include <QProgressBar>
#include <QTimer>

// The progress bar of the main window. With a range of 0 to 0 (busy) it
// draws its own marquee, a block sliding along the groove, from plain
// rectangles: the style's marquee is drawn as many thin lines, which Qt's
// raster engine shares out to its painting threads and waits for, so that
// under load every frame could hold the window up for tens of
// milliseconds. Other ranges are drawn by the style as usual.
class BusyBar : public QProgressBar {
    Q_OBJECT
public:
    explicit BusyBar(QWidget* parent = nullptr);

    // Where the block starts, as a share of the groove's width, after the
    // given time of sliding (0 to 1 and back).
    static double blockStart(qint64 elapsedMs);

protected:
    void paintEvent(QPaintEvent* event) override;
    void showEvent(QShowEvent* event) override;
    void hideEvent(QHideEvent* event) override;

private:
    bool busy() const { return minimum() == 0 && maximum() == 0; }
    QTimer frames_;
    QElapsedTimer clock_;
};

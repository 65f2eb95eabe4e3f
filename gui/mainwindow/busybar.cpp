#include "gui/mainwindow/busybar.h"

#include <QPainter>
#include <QStyleOptionProgressBar>
#include <cmath>

namespace {
// One sweep of the block from one end to the other.
constexpr qint64 kSweepMs = 1500;
// The block's width as a share of the groove.
constexpr double kBlockShare = 0.25;
}  // namespace

BusyBar::BusyBar(QWidget* parent) : QProgressBar(parent) {
    frames_.setInterval(40);
    connect(&frames_, &QTimer::timeout, this, [this] {
        if (busy()) update();
    });
}

double BusyBar::blockStart(qint64 elapsedMs) {
    const qint64 phase = elapsedMs % (2 * kSweepMs);
    const double t = double(phase < kSweepMs ? phase : 2 * kSweepMs - phase) / double(kSweepMs);
    return t * (1.0 - kBlockShare);
}

void BusyBar::paintEvent(QPaintEvent* event) {
    if (!busy()) {
        QProgressBar::paintEvent(event);
        return;
    }
    QPainter painter(this);
    QStyleOptionProgressBar option;
    initStyleOption(&option);
    // The groove as the style draws it, without its own marquee.
    style()->drawControl(QStyle::CE_ProgressBarGroove, &option, &painter, this);
    const QRect groove = rect().adjusted(2, 2, -2, -2);
    if (groove.isEmpty()) return;
    const int width = std::max(1, int(std::lround(groove.width() * kBlockShare)));
    const int left = groove.left() + int(std::lround(groove.width() * blockStart(clock_.elapsed())));
    painter.fillRect(QRect(left, groove.top(), width, groove.height()), palette().color(QPalette::Highlight));
}

void BusyBar::showEvent(QShowEvent* event) {
    QProgressBar::showEvent(event);
    clock_.start();
    frames_.start();
}

void BusyBar::hideEvent(QHideEvent* event) {
    frames_.stop();
    QProgressBar::hideEvent(event);
}

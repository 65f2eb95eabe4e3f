#include "gui/mainwindow/windowplace.h"

#include <QScreen>
#include <QStyle>
#include <QWidget>
#include <QWindow>
#include <algorithm>
#include <cmath>

namespace windowplace {

QRect firstGeometry(const QSize& wanted, const QSize& least, const QRect& available, const QMargins& frame) {
    const QSize room(available.width() - frame.left() - frame.right(),
                     available.height() - frame.top() - frame.bottom());
    const QSize size = wanted.boundedTo(room).expandedTo(least);
    // Centred with the frame; an area too small for the least size keeps
    // the top left corner (the menu and the title) on the screen.
    const int outerWidth = size.width() + frame.left() + frame.right();
    const int outerHeight = size.height() + frame.top() + frame.bottom();
    const int left = available.left() + std::max(0, (available.width() - outerWidth) / 2);
    const int top = available.top() + std::max(0, (available.height() - outerHeight) / 2);
    return {QPoint(left + frame.left(), top + frame.top()), size};
}

void placeInAvailableArea(QWidget& window) {
    const QScreen* screen = window.screen();
    if (!screen) return;
    const double scale = window.logicalDpiX() / 96.0;
    const QSize wanted(int(std::lround(window.width() * scale)), int(std::lround(window.height() * scale)));
    // The frame the window manager will put around the window is known only
    // once it is shown; until then, a title bar of the style's height.
    QMargins frame;
    if (const QWindow* handle = window.windowHandle()) frame = handle->frameMargins();
    if (frame.isNull()) frame.setTop(window.style()->pixelMetric(QStyle::PM_TitleBarHeight, nullptr, &window));
    const QRect place = firstGeometry(wanted, window.minimumSizeHint().expandedTo(window.minimumSize()),
                                      screen->availableGeometry(), frame);
    window.resize(place.size());
    window.move(place.topLeft() - QPoint(frame.left(), frame.top()));
}

}  // namespace windowplace

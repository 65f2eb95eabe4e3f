#pragma once
#include <QMargins>
#include <QRect>
#include <QSize>

class QWidget;

// The first size and place of the main window: inside the screen's
// available area (without panels and docks), so that no edge and no status
// bar starts off-screen, whatever the screen's size and scale.
namespace windowplace {

// The window's geometry (without its frame) for a window that wants
// `wanted` and can be no smaller than `least`, in `available` with a frame of
// `frame` around it: the wanted size where it fits with its frame, else as
// much of the area as the frame leaves (never below least); centred, and
// never above or left of the area.
QRect firstGeometry(const QSize& wanted, const QSize& least, const QRect& available, const QMargins& frame);

// Gives window, not yet shown, its first geometry on its screen: its
// present size is the design size at 96 DPI, scaled to the screen's.
void placeInAvailableArea(QWidget& window);

}  // namespace windowplace

#pragma once
// Where a window restored from a settings file may stand. Stored positions and sizes
// can come from a larger screen, another monitor layout or another scale factor; a
// window put back blindly may then have its title bar out of reach.

#include <QList>
#include <QPoint>
#include <QRect>
#include <QSize>

class QWidget;

// The frame rectangle (title bar included) reduced to the available area of the screen
// it mostly lies on (the nearest one when it lies on none). When its title bar (the
// top titleHeight pixels) then lies outside the available areas, the whole rectangle
// is moved onto that screen. Without screens the rectangle is returned unchanged.
QRect FitOnScreens(const QRect& frame, const QList<QRect>& available, int titleHeight);

// Puts a top-level window that is not shown yet at a stored frame position with a
// stored client size, fitted to the screens of this session. Any values are taken:
// the size is brought within the window's minimum and maximum first, then the window
// is fitted. Call it before the first show: a position given then is the frame's, as
// the window system places it.
void RestoreWindowGeometry(QWidget& window, QPoint framePosition, QSize size);

// Moves a top-level window so that it stands centred over owner's window, fitted to
// the screens; nothing happens without an owner on screen.
void CenterOverWindow(QWidget& window, const QWidget* owner);

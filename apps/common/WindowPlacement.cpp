#include "apps/common/WindowPlacement.h"

#include <QApplication>
#include <QRegion>
#include <QScreen>
#include <QStyle>
#include <QWidget>

#include <algorithm>
#include <cstdint>

namespace {

int64_t Area(const QRect& r)
{
    return r.isEmpty() ? 0 : int64_t(r.width()) * r.height();
}

int64_t SquaredDistance(const QPoint& a, const QPoint& b)
{
    const int64_t dx = int64_t(a.x()) - b.x();
    const int64_t dy = int64_t(a.y()) - b.y();
    return dx * dx + dy * dy;
}

// The screen most of the window lies on, or the nearest one when it lies on none.
QRect TargetScreen(const QRect& frame, const QList<QRect>& available)
{
    QRect best = available.front();
    int64_t bestArea = -1;
    for (const QRect& screen : available) {
        const int64_t area = Area(screen.intersected(frame));
        if (area > bestArea) {
            best = screen;
            bestArea = area;
        }
    }
    if (bestArea > 0)
        return best;
    for (const QRect& screen : available)
        if (SquaredDistance(screen.center(), frame.center()) < SquaredDistance(best.center(), frame.center()))
            best = screen;
    return best;
}

// Stored values may be anything an INI file holds; beyond this no screen reaches,
// and below it the sums of positions and sizes cannot overflow.
constexpr int kCoordinateLimit = QWIDGETSIZE_MAX;

} // namespace

QRect FitOnScreens(const QRect& frame, const QList<QRect>& available, int titleHeight)
{
    if (available.isEmpty())
        return frame;
    const QRect screen = TargetScreen(frame, available);
    QRect fitted(frame.topLeft(), frame.size().boundedTo(screen.size()));

    QRegion reachable;
    for (const QRect& area : available)
        reachable += area;
    const QRect title(fitted.left(), fitted.top(), fitted.width(), std::clamp(titleHeight, 1, fitted.height()));
    if (QRegion(title).subtracted(reachable).isEmpty())
        return fitted;

    // Once it has to move, the whole window goes onto the target screen.
    const int left = std::clamp(fitted.left(), screen.left(), screen.right() + 1 - fitted.width());
    const int top = std::clamp(fitted.top(), screen.top(), screen.bottom() + 1 - fitted.height());
    fitted.moveTo(left, top);
    return fitted;
}

void RestoreWindowGeometry(QWidget& window, QPoint framePosition, QSize size)
{
    // Before the first show the frame is not known yet: take the style's title bar
    // and window border as its estimate.
    const QStyle* style = window.style();
    const int titleHeight = style->pixelMetric(QStyle::PM_TitleBarHeight, nullptr, &window);
    const int border = style->pixelMetric(QStyle::PM_MdiSubWindowFrameWidth, nullptr, &window);
    const QSize frameExtra(2 * border, titleHeight + border);
    // The window's own limits first: a size below its minimum would be fitted to the
    // screen and then grow past it.
    const QPoint position(std::clamp(framePosition.x(), -kCoordinateLimit, kCoordinateLimit),
                          std::clamp(framePosition.y(), -kCoordinateLimit, kCoordinateLimit));
    const QSize client = size.expandedTo(window.minimumSize()).boundedTo(window.maximumSize());
    QList<QRect> available;
    for (const QScreen* screen : QGuiApplication::screens())
        available << screen->availableGeometry();
    const QRect fitted = FitOnScreens(QRect(position, client + frameExtra), available, titleHeight);
    window.resize((fitted.size() - frameExtra).expandedTo(window.minimumSize()));
    window.move(fitted.topLeft());
}

void CenterOverWindow(QWidget& window, const QWidget* owner)
{
    if (!owner || !owner->window()->isVisible())
        return;
    const QStyle* style = window.style();
    const int titleHeight = style->pixelMetric(QStyle::PM_TitleBarHeight, nullptr, &window);
    QRect frame = window.isVisible() ? window.frameGeometry() : QRect(QPoint(), window.size() + QSize(0, titleHeight));
    frame.moveCenter(owner->window()->frameGeometry().center());
    QList<QRect> available;
    for (const QScreen* screen : QGuiApplication::screens())
        available << screen->availableGeometry();
    window.move(FitOnScreens(frame, available, titleHeight).topLeft());
}

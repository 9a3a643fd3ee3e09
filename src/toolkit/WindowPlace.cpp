#include "toolkit/WindowPlace.h"

#include <QGuiApplication>
#include <QScreen>
#include <QStyle>
#include <QWidget>

#include <algorithm>

namespace toolkit {

QRect FitFrame(QRect frame, const QRect& area)
{
    // Too tall a frame is made shorter, so that its title bar and its bottom both show; too wide
    // a one keeps its width and starts at the area's left edge.
    frame.setHeight(std::min(frame.height(), area.height()));
    const int x = std::max(area.left(), std::min(frame.left(), area.right() - frame.width() + 1));
    const int y = std::clamp(frame.top(), area.top(), area.bottom() - frame.height() + 1);
    frame.moveTo(x, y);
    return frame;
}

void PlaceOnScreen(QWidget* window, QPoint frameTopLeft)
{
    const QScreen* screen = QGuiApplication::screenAt(frameTopLeft);
    if (!screen)
        screen = window->screen() ? window->screen() : QGuiApplication::primaryScreen();
    if (!screen) {
        window->move(frameTopLeft);
        return;
    }
    // The frame around the window; before its first showing the title bar is estimated.
    QSize extra = window->frameGeometry().size() - window->size();
    if (extra.isEmpty() && QGuiApplication::platformName() != "offscreen")
        extra = QSize(0, window->style()->pixelMetric(QStyle::PM_TitleBarHeight));
    const QRect wanted(frameTopLeft, window->size() + extra);
    const QRect frame = FitFrame(wanted, screen->availableGeometry());
    if (frame.size() != wanted.size())
        window->resize(frame.size() - extra);
    window->move(frame.topLeft());
}

} // namespace toolkit

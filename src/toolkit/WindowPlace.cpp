#include "toolkit/WindowPlace.h"

#include <QEvent>
#include <QGuiApplication>
#include <QMetaObject>
#include <QPointer>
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

QRect FitClient(QSize client, const QMargins& frame, QPoint frameTopLeft, const QRect& area)
{
    return FitFrame(QRect(frameTopLeft, client.grownBy(frame)), area).marginsRemoved(frame);
}

namespace {

QMargins FrameMargins(const QWidget* window)
{
    const QRect frame = window->frameGeometry(), inner = window->geometry();
    return QMargins(inner.left() - frame.left(), inner.top() - frame.top(), frame.right() - inner.right(),
                    frame.bottom() - inner.bottom());
}

// No frame yet: the window has not been framed by a window manager (or there is none).
bool FrameUnknown(const QWidget* window)
{
    return window->frameGeometry() == window->geometry();
}

void Place(QWidget* window, QPoint frameTopLeft, const QMargins& frame)
{
    const QScreen* screen = QGuiApplication::screenAt(frameTopLeft);
    if (!screen)
        screen = window->screen() ? window->screen() : QGuiApplication::primaryScreen();
    if (!screen) {
        window->move(frameTopLeft);
        return;
    }
    // The window's own rectangle is set: a move would place the frame on some platforms and the
    // window inside it on others while the frame is not known yet.
    window->setGeometry(FitClient(window->size(), frame, frameTopLeft, screen->availableGeometry()));
}

const char* const FrameWatchName = "FrameWatch";

// Places the window again once the window manager has framed it, with the real frame.
class FrameWatch : public QObject {
public:
    FrameWatch(QWidget* window, QPoint frameTopLeft) : QObject(window), window_(window), at_(frameTopLeft)
    {
        setObjectName(FrameWatchName);
        window->installEventFilter(this);
    }

protected:
    bool eventFilter(QObject*, QEvent* event) override
    {
        switch (event->type()) {
        case QEvent::Hide:
            break;
        case QEvent::WindowActivate:
        case QEvent::Move:
        case QEvent::Resize:
        case QEvent::Paint:
            if (FrameUnknown(window_))
                return false;
            // Not inside the event: the window may be painting.
            QMetaObject::invokeMethod(
                window_,
                [w = QPointer<QWidget>(window_), at = at_] {
                    if (w && w->isVisible())
                        Place(w, at, FrameMargins(w));
                },
                Qt::QueuedConnection);
            break;
        default:
            return false;
        }
        window_->removeEventFilter(this);
        deleteLater();
        return false;
    }

private:
    QWidget* window_;
    QPoint at_;
};

} // namespace

void PlaceOnScreen(QWidget* window, QPoint frameTopLeft)
{
    delete window->findChild<QObject*>(FrameWatchName, Qt::FindDirectChildrenOnly);
    // Placing sets the size too: a window not sized yet first gets the one its showing would give.
    if (!window->testAttribute(Qt::WA_Resized))
        window->adjustSize();
    QMargins frame = FrameMargins(window);
    if (FrameUnknown(window)) {
        frame = QMargins(0, window->style()->pixelMetric(QStyle::PM_TitleBarHeight), 0, 0);
        new FrameWatch(window, frameTopLeft);
    }
    Place(window, frameTopLeft, frame);
}

} // namespace toolkit

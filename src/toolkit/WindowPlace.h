#pragma once

#include <QMargins>
#include <QPoint>
#include <QRect>
#include <QSize>

class QWidget;

namespace toolkit {

// Places a window so that its frame's top left stands at frameTopLeft and the whole frame, title
// bar first, lies on the available area of the screen that holds that point; a window taller
// than the area is made shorter, one wider than it starts at its left edge. Until the window
// manager has framed the window its title bar is estimated; once the real frame is known the
// window is placed again with it. A window that nothing has sized yet keeps the size its showing
// would give it.
void PlaceOnScreen(QWidget* window, QPoint frameTopLeft);
// The frame rectangle PlaceOnScreen gives a frame of that size asked to stand at frame's place,
// on an available screen area.
QRect FitFrame(QRect frame, const QRect& area);
// The window's own rectangle (inside its frame) that PlaceOnScreen gives a window of that size
// whose frame has those margins.
QRect FitClient(QSize client, const QMargins& frame, QPoint frameTopLeft, const QRect& area);

} // namespace toolkit

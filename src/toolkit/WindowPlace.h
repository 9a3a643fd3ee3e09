#pragma once

#include <QPoint>
#include <QRect>

class QWidget;

namespace toolkit {

// Moves a window's frame to frameTopLeft and keeps the whole frame, title bar first, on the
// available area of the screen that holds that point; a window taller than the area is made
// shorter, one wider than it starts at its left edge.
void PlaceOnScreen(QWidget* window, QPoint frameTopLeft);
// The frame rectangle PlaceOnScreen gives a frame of that size asked to stand at frame's place,
// on an available screen area.
QRect FitFrame(QRect frame, const QRect& area);

} // namespace toolkit

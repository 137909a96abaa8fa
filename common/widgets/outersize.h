#pragma once

#include <QSize>

class QWidget;

// Gives a top-level window an outer size, its window manager's frame
// included. The window starts with its client size as set; once it is shown
// and the window manager reports a frame around it, the client area is
// made smaller by that frame, once. Without a frame (no window manager, an
// offscreen platform) the client size stays as it was.
void keepOuterSize(QWidget *window, const QSize &outer);

#pragma once

#include <QPoint>
#include <QRect>
#include <QSize>

// Where the first showing puts the window's outer top-left corner: centred by the size of the
// primary screen's work area, counted from the primary screen's own top-left corner (a bar
// along the top or left edge does not shift it), then kept from starting left of or above the
// virtual screen that spans all monitors. The halves truncate toward zero.
QPoint CentredWindowOrigin(QSize outerSize, const QRect& workArea, const QRect& primaryScreen,
                           const QRect& virtualScreen);

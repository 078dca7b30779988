/*
 * Halves the space left over in each direction and raises a result beyond the virtual screen's
 * left or top edge to that edge.
 */
#include "shell/WindowPlacement.h"

#include <algorithm>

QPoint CentredWindowOrigin(QSize outerSize, const QRect& workArea, const QRect& primaryScreen,
                           const QRect& virtualScreen) {
    // With both left edges at 0, a window 2000 wide on a work area 1920 wide gives -40, raised to
    // 0 below.
    const int x = primaryScreen.left() + (workArea.width() - outerSize.width()) / 2;
    const int y = primaryScreen.top() + (workArea.height() - outerSize.height()) / 2;
    return QPoint(std::max(x, virtualScreen.left()), std::max(y, virtualScreen.top()));
}

#pragma once

#include "shell/FrameExtents.h"

#include <QPoint>
#include <QRect>
#include <QSize>
#include <QTimer>
#include <memory>

class QWidget;

// Where the first showing puts the window's outer top-left corner: centred by the size of the
// primary screen's work area, counted from the primary screen's own top-left corner (a bar
// along the top or left edge does not shift it), then kept from starting left of or above the
// virtual screen that spans all monitors. The halves truncate toward zero.
QPoint centredWindowOrigin(QSize outerSize, const QRect& workArea, const QRect& primaryScreen,
                           const QRect& virtualScreen);

// The window's place from its first showing on. The showing centres the outer window on the
// primary screen, with the frame an X11 window manager puts around it: asked for as soon as the
// window exists, and when it is told only later, the window is centred again with it unless
// the user has moved it by then. Afterwards it keeps the place and size of the window's normal
// state, which the settings save also while the window is maximised, full screen or minimised.
// Under Wayland, where the compositor decides both, it keeps those the window was shown with.
class WindowPlacement {
public:
    explicit WindowPlacement(QWidget& window);
    WindowPlacement(const WindowPlacement&) = delete;
    WindowPlacement& operator=(const WindowPlacement&) = delete;

    // As soon as the window exists: the window manager works out the frame meanwhile.
    void requestFrame();
    // Centres the window on the primary screen and shows it; once only.
    void showFirstTime();
    // On each move, resize and change of state: the place and size of the normal state count
    // once they have held for a moment.
    void noteGeometry();
    // The window put a frame of its own inside its edges after it was shown (natively under
    // Wayland, in place of Qt's): the size it was shown with counts with that frame.
    void shownSizeGrewBy(QMargins frame);
    // The outer corner and client size of the window's normal state.
    QRect normalGeometry() const;
    // Whether the user moved or resized the window since it was first shown, in its normal
    // state: a maximised window has not changed the place and size of that.
    bool changedByUser() const;

private:
    // The first centring's outer corner for a window of that outer size.
    QPoint centredOrigin(QSize outer) const;
    void rememberShownAt(QPoint origin);
    void placeClientArea(QPoint origin, QMargins frame);
    void frameChanged(QMargins frame);
    bool inNormalState() const;
    void commitNormalGeometry();

    QWidget& m_window;
    const bool m_compositorDecides; // a Wayland compositor: place and size are never the user's
    FrameExtentsRequest m_frameRequest;
    std::unique_ptr<FrameExtentsWatch> m_frameWatch; // from the first showing on
    bool m_shown = false;
    bool m_centringAwaitsFrame = false; // centred without the frame, which is still to come
    QRect m_shownGeometry;              // where the first showing placed the window, its size
    // The place and size of the normal state once they have held for a moment, and the latest
    // client area while it waits to count.
    QRect m_normalGeometry;
    QRect m_pendingNormalGeometry;
    QTimer m_settleTimer;
};

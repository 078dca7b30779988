#include "shell/WindowPlacement.h"

#include <QGuiApplication>
#include <QScreen>
#include <QWidget>
#include <QWindow>
#include <algorithm>

namespace {
// A window manager maximises or minimises the window, or makes it full screen, by moving and
// resizing it, and may tell of the new state only after that: a place and size count as the
// normal state's once they have held this long.
constexpr int NormalGeometrySettleMs = 500;

// A Wayland compositor places the window itself, and may size it as it likes, a tiling one to
// its tile, without saying whether the user asked for that size (Qt tells no tiled state):
// what the window shows there is never taken for the user's.
bool compositorDecidesGeometry() {
    return QGuiApplication::platformName().startsWith(QLatin1String("wayland"));
}
} // namespace

QPoint centredWindowOrigin(QSize outerSize, const QRect& workArea, const QRect& primaryScreen,
                           const QRect& virtualScreen) {
    const int x = primaryScreen.left() + (workArea.width() - outerSize.width()) / 2;
    const int y = primaryScreen.top() + (workArea.height() - outerSize.height()) / 2;
    return QPoint(std::max(x, virtualScreen.left()), std::max(y, virtualScreen.top()));
}

WindowPlacement::WindowPlacement(QWidget& window)
    : m_window(window), m_compositorDecides(compositorDecidesGeometry()) {
    m_settleTimer.setSingleShot(true);
    m_settleTimer.setInterval(NormalGeometrySettleMs);
    QObject::connect(&m_settleTimer, &QTimer::timeout, [this] { commitNormalGeometry(); });
}

void WindowPlacement::requestFrame() {
    m_frameRequest.send(m_window);
}

void WindowPlacement::showFirstTime() {
    if (m_shown)
        return;
    m_shown = true;
    // The frame counts: an X11 window manager was asked for it as the window was made, as Qt
    // learns it only once the window is mapped.
    const std::optional<QMargins> frame = m_frameRequest.wait(m_window);
    const QPoint origin =
        centredOrigin(frame ? m_window.size().grownBy(*frame) : m_window.frameGeometry().size());
    if (frame)
        placeClientArea(origin, *frame);
    else
        m_window.move(origin); // by what Qt knows of the frame: nothing before a window manager
    rememberShownAt(origin);
    // Centred by its client area, the window is centred again with the frame when a window
    // manager answers late, or tells the frame only as it maps the window.
    m_centringAwaitsFrame = !frame;
    m_frameWatch = std::make_unique<FrameExtentsWatch>(
        m_window, [this](QMargins extents) { frameChanged(extents); });
    m_window.show();
    m_window.raise();
    m_window.activateWindow();
}

QPoint WindowPlacement::centredOrigin(QSize outer) const {
    const QScreen* screen = QGuiApplication::primaryScreen();
    return centredWindowOrigin(outer, screen->availableGeometry(), screen->geometry(),
                               screen->virtualGeometry());
}

void WindowPlacement::rememberShownAt(QPoint origin) {
    // Where the window was put, not where it is right now: a window manager frames it after
    // this, and that framing is no move by the user.
    m_shownGeometry = QRect(origin, m_window.size());
    m_normalGeometry = m_shownGeometry;
}

void WindowPlacement::shownSizeGrewBy(QMargins frame) {
    // Under Wayland, where this happens, the normal state's is always the shown geometry.
    m_shownGeometry.setSize(m_shownGeometry.size().grownBy(frame));
    m_normalGeometry = m_shownGeometry;
}

void WindowPlacement::frameChanged(QMargins frame) {
    // The frame moves the window's outer corner, and with it the place of the normal state.
    noteGeometry();
    if (!m_centringAwaitsFrame)
        return;
    m_centringAwaitsFrame = false;
    // Once it shows, its client area still sits where the showing put it unless the user has
    // moved or resized the window, which then stays where the user wants it. Before, the user
    // cannot have, and Qt may see it passing through the window manager's new frame.
    const QWindow* handle = m_window.windowHandle();
    if (handle && handle->isExposed() && m_window.geometry() != m_shownGeometry)
        return;
    const QPoint origin = centredOrigin(m_window.size().grownBy(frame));
    placeClientArea(origin, frame);
    rememberShownAt(origin);
}

// The client area where the frame's corner at origin puts it. Given as the client area's own
// geometry: Qt's move() counts what Qt knows of the frame, which it may have learnt from the
// answer already (say while an error box of the start-up ran its loop), or not yet.
void WindowPlacement::placeClientArea(QPoint origin, QMargins frame) {
    m_window.setGeometry(QRect(origin + QPoint(frame.left(), frame.top()), m_window.size()));
}

bool WindowPlacement::changedByUser() const {
    return m_shown && normalGeometry() != m_shownGeometry;
}

bool WindowPlacement::inNormalState() const {
    return !(m_window.windowState() &
             (Qt::WindowMinimized | Qt::WindowMaximized | Qt::WindowFullScreen));
}

QRect WindowPlacement::normalGeometry() const {
    return inNormalState() && !m_compositorDecides ? QRect(m_window.pos(), m_window.size())
                                                   : m_normalGeometry;
}

void WindowPlacement::noteGeometry() {
    if (!m_shown || m_compositorDecides)
        return;
    if (!inNormalState()) {
        // What waited to count was already the new state's.
        m_settleTimer.stop();
        return;
    }
    // The client area: Qt may learn the frame around it only after this.
    m_pendingNormalGeometry = m_window.geometry();
    m_settleTimer.start();
}

void WindowPlacement::commitNormalGeometry() {
    const QWindow* handle = m_window.windowHandle();
    const QMargins frame = handle ? handle->frameMargins() : QMargins();
    m_normalGeometry = QRect(m_pendingNormalGeometry.topLeft() - QPoint(frame.left(), frame.top()),
                             m_pendingNormalGeometry.size());
}

#pragma once

#include <QAbstractNativeEventFilter>
#include <QMargins>

#include <chrono>
#include <functional>
#include <optional>

class QWidget;

// The frame an X11 window manager puts around the dialog (left, top, right, bottom), which Qt
// learns only once the window is mapped, too late to centre the window with it.
//
// The request is sent as soon as the window exists: the window manager works out the frame
// while the dialog reads its files, and the first showing waits only for what is left. A busy
// window manager may answer after that wait: FrameExtentsWatch tells when it does.
class FrameExtentsRequest {
public:
    // Sends _NET_REQUEST_FRAME_EXTENTS for the window, when a window manager runs that says it
    // answers such requests; outside X11 and on a bare server, nothing.
    void send(QWidget& window);
    // The frame once the answer is there, waited for until a second after the request was
    // sent; none without a request or an answer within that time.
    std::optional<QMargins> wait(QWidget& window) const;

private:
    bool m_pending = false;
    std::chrono::steady_clock::time_point m_deadline;
};

// The frame as the window manager has set it on the window right now; zero when unset.
QMargins currentFrameExtents(QWidget& window);

// Calls back with the frame each time the window manager sets _NET_FRAME_EXTENTS on the window,
// from the event loop, for as long as it lives. Outside X11, never.
class FrameExtentsWatch : public QAbstractNativeEventFilter {
public:
    FrameExtentsWatch(QWidget& window, std::function<void(QMargins)> changed);
    ~FrameExtentsWatch() override;
    FrameExtentsWatch(const FrameExtentsWatch&) = delete;
    FrameExtentsWatch& operator=(const FrameExtentsWatch&) = delete;

    bool nativeEventFilter(const QByteArray& eventType, void* message, qintptr* result) override;

private:
    QWidget& m_window;
    std::function<void(QMargins)> m_changed;
    quint32 m_windowId = 0;
    quint32 m_extentsAtom = 0;
};

#include "shell/FrameExtents.h"

#include "shell/X11Connection.h"

#include <QCoreApplication>
#include <QWidget>

#include <thread>

namespace {

// A window manager that frames the window answers within milliseconds on an idle machine, but
// a busy one can take hundreds. Past this wait the dialog is centred without the frame, and
// centred again with it when the answer comes.
constexpr auto FrameExtentsWait = std::chrono::milliseconds(1000);
constexpr auto FrameExtentsPoll = std::chrono::milliseconds(2);

// Whether a window manager runs and lists _NET_REQUEST_FRAME_EXTENTS among what it supports.
bool answersFrameRequests(xcb_connection_t* connection) {
    const X11WindowManager& manager = runningX11WindowManager(connection);
    return manager.running &&
           manager.supported.contains(x11Atom(connection, "_NET_REQUEST_FRAME_EXTENTS"));
}

// _NET_FRAME_EXTENTS holds left, right, top, bottom; null while the property is unset.
std::optional<QMargins> readExtents(xcb_connection_t* connection, xcb_window_t window) {
    const QList<quint32> values =
        x11Cardinals(connection, window, x11Atom(connection, "_NET_FRAME_EXTENTS"));
    if (values.size() != 4)
        return std::nullopt;
    return QMargins(int(values[0]), int(values[2]), int(values[1]), int(values[3]));
}

} // namespace

void FrameExtentsRequest::send(QWidget& window) {
    xcb_connection_t* connection = x11Connection();
    if (!connection)
        return;
    if (!answersFrameRequests(connection))
        return;
    x11TellWindowManager(connection, x11WindowOf(window), "_NET_REQUEST_FRAME_EXTENTS");
    m_pending = true;
    m_deadline = std::chrono::steady_clock::now() + FrameExtentsWait;
}

std::optional<QMargins> FrameExtentsRequest::wait(QWidget& window) const {
    xcb_connection_t* connection = x11Connection();
    if (!m_pending || !connection)
        return std::nullopt;
    // Polled rather than waited for as an event: Qt's own event reader owns the connection's
    // events, and the answer is a property, readable at any time.
    const xcb_window_t id = x11WindowOf(window);
    for (;;) {
        if (const auto extents = readExtents(connection, id))
            return extents;
        if (std::chrono::steady_clock::now() >= m_deadline)
            return std::nullopt;
        std::this_thread::sleep_for(FrameExtentsPoll);
    }
}

QMargins currentFrameExtents(QWidget& window) {
    xcb_connection_t* connection = x11Connection();
    if (!connection)
        return {};
    return readExtents(connection, x11WindowOf(window)).value_or(QMargins());
}

FrameExtentsWatch::FrameExtentsWatch(QWidget& window, std::function<void(QMargins)> changed)
    : m_window(window), m_changed(std::move(changed)) {
    xcb_connection_t* connection = x11Connection();
    if (!connection)
        return;
    m_windowId = x11WindowOf(window);
    m_extentsAtom = x11Atom(connection, "_NET_FRAME_EXTENTS");
    QCoreApplication::instance()->installNativeEventFilter(this);
}

FrameExtentsWatch::~FrameExtentsWatch() {
    if (m_windowId != 0 && QCoreApplication::instance())
        QCoreApplication::instance()->removeNativeEventFilter(this);
}

bool FrameExtentsWatch::nativeEventFilter(const QByteArray& eventType, void* message, qintptr*) {
    if (eventType != "xcb_generic_event_t")
        return false;
    const auto* event = static_cast<const xcb_generic_event_t*>(message);
    if ((event->response_type & 0x7f) != XCB_PROPERTY_NOTIFY)
        return false;
    const auto* notify = static_cast<const xcb_property_notify_event_t*>(message);
    if (notify->window == m_windowId && notify->atom == m_extentsAtom &&
        notify->state == XCB_PROPERTY_NEW_VALUE)
        m_changed(currentFrameExtents(m_window));
    return false; // Qt reads the same event for its own frame margins
}

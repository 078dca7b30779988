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
bool AnswersFrameRequests(xcb_connection_t* connection) {
    const X11WindowManager& manager = RunningX11WindowManager(connection);
    return manager.Running &&
           manager.Supported.contains(X11Atom(connection, "_NET_REQUEST_FRAME_EXTENTS"));
}

// _NET_FRAME_EXTENTS holds left, right, top, bottom; null while the property is unset.
std::optional<QMargins> ReadExtents(xcb_connection_t* connection, xcb_window_t window) {
    const QList<quint32> values =
        X11Cardinals(connection, window, X11Atom(connection, "_NET_FRAME_EXTENTS"));
    if (values.size() != 4)
        return std::nullopt;
    return QMargins(int(values[0]), int(values[2]), int(values[1]), int(values[3]));
}

} // namespace

void FrameExtentsRequest::Send(QWidget& window) {
    xcb_connection_t* connection = X11Connection();
    if (!connection)
        return;
    if (!AnswersFrameRequests(connection))
        return;
    xcb_client_message_event_t request{};
    request.response_type = XCB_CLIENT_MESSAGE;
    request.format = 32;
    request.window = X11WindowOf(window);
    request.type = X11Atom(connection, "_NET_REQUEST_FRAME_EXTENTS");
    xcb_send_event(connection, 0, X11RootWindow(connection),
                   XCB_EVENT_MASK_SUBSTRUCTURE_REDIRECT | XCB_EVENT_MASK_SUBSTRUCTURE_NOTIFY,
                   reinterpret_cast<const char*>(&request));
    xcb_flush(connection);
    Pending = true;
    Deadline = std::chrono::steady_clock::now() + FrameExtentsWait;
}

std::optional<QMargins> FrameExtentsRequest::Wait(QWidget& window) const {
    xcb_connection_t* connection = X11Connection();
    if (!Pending || !connection)
        return std::nullopt;
    // Polled rather than waited for as an event: Qt's own event reader owns the connection's
    // events, and the answer is a property, readable at any time.
    const xcb_window_t id = X11WindowOf(window);
    for (;;) {
        if (const auto extents = ReadExtents(connection, id))
            return extents;
        if (std::chrono::steady_clock::now() >= Deadline)
            return std::nullopt;
        std::this_thread::sleep_for(FrameExtentsPoll);
    }
}

QMargins CurrentFrameExtents(QWidget& window) {
    xcb_connection_t* connection = X11Connection();
    if (!connection)
        return {};
    return ReadExtents(connection, X11WindowOf(window)).value_or(QMargins());
}

FrameExtentsWatch::FrameExtentsWatch(QWidget& window, std::function<void(QMargins)> changed)
    : Window(window), Changed(std::move(changed)) {
    xcb_connection_t* connection = X11Connection();
    if (!connection)
        return;
    WindowId = X11WindowOf(window);
    ExtentsAtom = X11Atom(connection, "_NET_FRAME_EXTENTS");
    QCoreApplication::instance()->installNativeEventFilter(this);
}

FrameExtentsWatch::~FrameExtentsWatch() {
    if (WindowId != 0 && QCoreApplication::instance())
        QCoreApplication::instance()->removeNativeEventFilter(this);
}

bool FrameExtentsWatch::nativeEventFilter(const QByteArray& eventType, void* message, qintptr*) {
    if (eventType != "xcb_generic_event_t")
        return false;
    const auto* event = static_cast<const xcb_generic_event_t*>(message);
    if ((event->response_type & 0x7f) != XCB_PROPERTY_NOTIFY)
        return false;
    const auto* notify = static_cast<const xcb_property_notify_event_t*>(message);
    if (notify->window == WindowId && notify->atom == ExtentsAtom &&
        notify->state == XCB_PROPERTY_NEW_VALUE)
        Changed(CurrentFrameExtents(Window));
    return false; // Qt reads the same event for its own frame margins
}

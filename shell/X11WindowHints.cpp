#include "shell/X11WindowHints.h"

#include <QGuiApplication>
#include <QList>
#include <QWidget>
#include <xcb/xcb.h>

#include <chrono>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <thread>

namespace {

// The five 32-bit fields of _MOTIF_WM_HINTS and the bits used here.
struct MotifHints {
    quint32 Flags;
    quint32 Functions;
    quint32 Decorations;
    qint32 InputMode;
    quint32 Status;
};
constexpr quint32 MwmHintsFunctions = 1u << 0;
constexpr quint32 MwmHintsDecorations = 1u << 1;
constexpr quint32 MwmFuncResize = 1u << 1;
constexpr quint32 MwmFuncMove = 1u << 2;
constexpr quint32 MwmDecorBorder = 1u << 1;
constexpr quint32 MwmDecorResizeHandles = 1u << 2;
constexpr quint32 MwmDecorTitle = 1u << 3;

// A window manager that frames the window answers within milliseconds on an idle machine, but
// a busy one can take hundreds; a window placed without its frame lands off centre, and the
// framing then looks like a move by the user. Only one that says it answers is waited for.
constexpr auto FrameExtentsWait = std::chrono::milliseconds(1000);
constexpr auto FrameExtentsPoll = std::chrono::milliseconds(2);

xcb_connection_t* Connection() {
    const auto* x11 = qApp ? qApp->nativeInterface<QNativeInterface::QX11Application>() : nullptr;
    return x11 ? x11->connection() : nullptr;
}

template <typename Reply> using ReplyPointer = std::unique_ptr<Reply, decltype(&std::free)>;

xcb_atom_t Atom(xcb_connection_t* connection, const char* name) {
    const ReplyPointer<xcb_intern_atom_reply_t> reply(
        xcb_intern_atom_reply(
            connection, xcb_intern_atom(connection, 0, quint16(std::strlen(name)), name), nullptr),
        &std::free);
    return reply ? reply->atom : xcb_atom_t(XCB_ATOM_NONE);
}

// The 32-bit values of a CARDINAL or other format-32 property; empty when it is not set.
QList<quint32> Cardinals(xcb_connection_t* connection, xcb_window_t window, xcb_atom_t property) {
    const ReplyPointer<xcb_get_property_reply_t> reply(
        xcb_get_property_reply(
            connection, xcb_get_property(connection, 0, window, property, XCB_ATOM_ANY, 0, 64),
            nullptr),
        &std::free);
    if (!reply || reply->format != 32)
        return {};
    const auto* data = static_cast<const quint32*>(xcb_get_property_value(reply.get()));
    return QList<quint32>(data, data + xcb_get_property_value_length(reply.get()) / 4);
}

xcb_window_t RootOf(xcb_connection_t* connection) {
    return xcb_setup_roots_iterator(xcb_get_setup(connection)).data->root;
}

// Whether a window manager runs and lists _NET_REQUEST_FRAME_EXTENTS among what it supports.
bool AnswersFrameRequests(xcb_connection_t* connection, xcb_window_t root) {
    if (Cardinals(connection, root, Atom(connection, "_NET_SUPPORTING_WM_CHECK")).isEmpty())
        return false;
    const xcb_atom_t request = Atom(connection, "_NET_REQUEST_FRAME_EXTENTS");
    return Cardinals(connection, root, Atom(connection, "_NET_SUPPORTED")).contains(request);
}

} // namespace

void SetMotifHints(QWidget& window) {
    xcb_connection_t* connection = Connection();
    if (!connection)
        return;
    const MotifHints hints{MwmHintsFunctions | MwmHintsDecorations, MwmFuncMove | MwmFuncResize,
                           MwmDecorBorder | MwmDecorResizeHandles | MwmDecorTitle, 0, 0};
    const xcb_atom_t property = Atom(connection, "_MOTIF_WM_HINTS");
    xcb_change_property(connection, XCB_PROP_MODE_REPLACE, xcb_window_t(window.winId()), property,
                        property, 32, sizeof hints / 4, &hints);
    xcb_flush(connection);
}

void ShowEmptyTitle(QWidget& window) {
    xcb_connection_t* connection = Connection();
    if (!connection)
        return;
    const xcb_window_t id = xcb_window_t(window.winId());
    xcb_change_property(connection, XCB_PROP_MODE_REPLACE, id, Atom(connection, "_NET_WM_NAME"),
                        Atom(connection, "UTF8_STRING"), 8, 0, nullptr);
    xcb_change_property(connection, XCB_PROP_MODE_REPLACE, id, XCB_ATOM_WM_NAME, XCB_ATOM_STRING, 8,
                        0, nullptr);
    xcb_flush(connection);
}

QMargins RequestFrameExtents(QWidget& window) {
    xcb_connection_t* connection = Connection();
    if (!connection)
        return {};
    const xcb_window_t root = RootOf(connection);
    if (!AnswersFrameRequests(connection, root))
        return {};
    const xcb_window_t id = xcb_window_t(window.winId());
    const xcb_atom_t extents = Atom(connection, "_NET_FRAME_EXTENTS");

    xcb_client_message_event_t request{};
    request.response_type = XCB_CLIENT_MESSAGE;
    request.format = 32;
    request.window = id;
    request.type = Atom(connection, "_NET_REQUEST_FRAME_EXTENTS");
    xcb_send_event(connection, 0, root,
                   XCB_EVENT_MASK_SUBSTRUCTURE_REDIRECT | XCB_EVENT_MASK_SUBSTRUCTURE_NOTIFY,
                   reinterpret_cast<const char*>(&request));
    xcb_flush(connection);

    // Polled rather than waited for as an event: Qt's own event reader owns the connection's
    // events, and the answer is a property, readable at any time.
    const auto deadline = std::chrono::steady_clock::now() + FrameExtentsWait;
    for (;;) {
        const QList<quint32> values = Cardinals(connection, id, extents);
        if (values.size() == 4)
            return QMargins(int(values[0]), int(values[2]), int(values[1]), int(values[3]));
        if (std::chrono::steady_clock::now() >= deadline)
            return {};
        std::this_thread::sleep_for(FrameExtentsPoll);
    }
}

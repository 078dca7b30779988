/*
 * Wraps xcb's split between sending a request and waiting for its reply in small blocking reads,
 * over the connection Qt already holds. The ask functions queue a request and return a cookie;
 * atomOf and propertyOf turn the cookie into an answer, so requests asked before the first wait
 * share a round trip. A failed request ends as an empty value or XCB_ATOM_NONE, with no error
 * reported. Atoms and the window manager's description stay in function statics for the life of
 * the process. Callers get the connection from x11Connection and check it for null, since the
 * other functions use it unchecked.
 */
#include "shell/X11Connection.h"

#include <QGuiApplication>
#include <QHash>
#include <QWidget>

#include <cstdlib>
#include <cstring>
#include <iterator>
#include <memory>

namespace {

// xcb allocates replies with malloc, so they must go back through free, not delete.
template <typename Reply> using ReplyPointer = std::unique_ptr<Reply, decltype(&std::free)>;

// Every atom the dialog's hints and requests use.
constexpr const char* KnownAtoms[] = {
    "_MOTIF_WM_HINTS",
    "UTF8_STRING",
    "_NET_WM_NAME",
    "_NET_SUPPORTING_WM_CHECK",
    "_NET_SUPPORTED",
    "_NET_REQUEST_FRAME_EXTENTS",
    "_NET_FRAME_EXTENTS",
    "_NET_WM_WINDOW_TYPE",
    "_NET_WM_WINDOW_TYPE_UTILITY",
    "_NET_WM_WINDOW_TYPE_NORMAL",
    "_NET_ACTIVE_WINDOW",
};

// The 0 is only_if_exists: the server creates an atom that nobody has named yet instead of
// answering none.
xcb_intern_atom_cookie_t askAtom(xcb_connection_t* connection, const char* name) {
    return xcb_intern_atom(connection, 0, quint16(std::strlen(name)), name);
}

xcb_atom_t atomOf(xcb_connection_t* connection, xcb_intern_atom_cookie_t cookie) {
    const ReplyPointer<xcb_intern_atom_reply_t> reply(
        xcb_intern_atom_reply(connection, cookie, nullptr), &std::free);
    return reply ? reply->atom : xcb_atom_t(XCB_ATOM_NONE);
}

// Any type is accepted, so the readers below check the format themselves. The length counts 32-bit
// units: text is cut at 4096 bytes.
xcb_get_property_cookie_t askProperty(xcb_connection_t* connection, xcb_window_t window,
                                      xcb_atom_t property) {
    // 1024 values: _NET_SUPPORTED lists a hundred atoms and more.
    return xcb_get_property(connection, 0, window, property, XCB_ATOM_ANY, 0, 1024);
}

ReplyPointer<xcb_get_property_reply_t> propertyOf(xcb_connection_t* connection,
                                                  xcb_get_property_cookie_t cookie) {
    return {xcb_get_property_reply(connection, cookie, nullptr), &std::free};
}

// An unset property has format 0 and so gives an empty list. The value length is in bytes: 12
// bytes make three values.
QList<quint32> cardinalsOf(const xcb_get_property_reply_t* reply) {
    if (!reply || reply->format != 32)
        return {};
    const auto* data = static_cast<const quint32*>(xcb_get_property_value(reply));
    return QList<quint32>(data, data + xcb_get_property_value_length(reply) / 4);
}

QByteArray bytesOf(const xcb_get_property_reply_t* reply) {
    if (!reply || reply->format != 8)
        return {};
    return QByteArray(static_cast<const char*>(xcb_get_property_value(reply)),
                      xcb_get_property_value_length(reply));
}

} // namespace

// Null also before the application object exists.
xcb_connection_t* x11Connection() {
    const auto* x11 = qApp ? qApp->nativeInterface<QNativeInterface::QX11Application>() : nullptr;
    return x11 ? x11->connection() : nullptr;
}

xcb_window_t x11RootWindow(xcb_connection_t* connection) {
    return xcb_setup_roots_iterator(xcb_get_setup(connection)).data->root;
}

// winId() creates the native window if the widget has none yet, so this works before the first
// showing.
xcb_window_t x11WindowOf(QWidget& window) {
    return xcb_window_t(window.winId());
}

xcb_atom_t x11Atom(xcb_connection_t* connection, const char* name) {
    // One connection per process, used from the GUI thread alone.
    static QHash<QByteArray, xcb_atom_t> atoms;
    // Two loops on purpose: waiting inside the first would cost eleven round trips instead of one.
    if (atoms.isEmpty()) {
        xcb_intern_atom_cookie_t cookies[std::size(KnownAtoms)];
        for (std::size_t i = 0; i < std::size(KnownAtoms); ++i)
            cookies[i] = askAtom(connection, KnownAtoms[i]);
        for (std::size_t i = 0; i < std::size(KnownAtoms); ++i)
            atoms.insert(KnownAtoms[i], atomOf(connection, cookies[i]));
    }
    auto found = atoms.constFind(name);
    // A name outside the table costs one round trip at its first use and is then kept like the
    // rest.
    if (found == atoms.constEnd())
        found = atoms.insert(name, atomOf(connection, askAtom(connection, name)));
    return *found;
}

void x11TellWindowManager(xcb_connection_t* connection, xcb_window_t window, const char* type,
                          std::initializer_list<quint32> values) {
    xcb_client_message_event_t message{};
    message.response_type = XCB_CLIENT_MESSAGE;
    message.format = 32;
    message.window = window;
    message.type = x11Atom(connection, type);
    std::size_t index = 0;
    for (const quint32 value : values) {
        // Values past the fifth are dropped; fields not given stay 0 from the initialisation
        // above.
        if (index < std::size(message.data.data32))
            message.data.data32[index++] = value;
    }
    xcb_send_event(connection, 0, x11RootWindow(connection),
                   XCB_EVENT_MASK_SUBSTRUCTURE_REDIRECT | XCB_EVENT_MASK_SUBSTRUCTURE_NOTIFY,
                   reinterpret_cast<const char*>(&message));
    // Without the flush the message could wait in xcb's buffer until something else sends it.
    xcb_flush(connection);
}

QList<quint32> x11Cardinals(xcb_connection_t* connection, xcb_window_t window,
                            xcb_atom_t property) {
    const auto reply = propertyOf(connection, askProperty(connection, window, property));
    return cardinalsOf(reply.get());
}

const X11WindowManager& runningX11WindowManager(xcb_connection_t* connection) {
    // Read once: a window manager started or replaced later is not noticed.
    static const X11WindowManager manager = [connection] {
        X11WindowManager read;
        const xcb_window_t root = x11RootWindow(connection);
        const auto check =
            askProperty(connection, root, x11Atom(connection, "_NET_SUPPORTING_WM_CHECK"));
        const auto supported = askProperty(connection, root, x11Atom(connection, "_NET_SUPPORTED"));
        const QList<quint32> owner = cardinalsOf(propertyOf(connection, check).get());
        read.supported = cardinalsOf(propertyOf(connection, supported).get());
        // Without a check window there is nowhere to read the name from. The name needs that
        // window's id, hence the second round trip.
        if (owner.isEmpty())
            return read;
        read.running = true;
        read.name = bytesOf(propertyOf(connection, askProperty(connection, owner.first(),
                                                               x11Atom(connection, "_NET_WM_NAME")))
                                .get());
        return read;
    }();
    return manager;
}

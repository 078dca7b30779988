#include "shell/X11Connection.h"

#include <QGuiApplication>
#include <QWidget>

#include <cstdlib>
#include <cstring>
#include <memory>

namespace {

template <typename Reply> using ReplyPointer = std::unique_ptr<Reply, decltype(&std::free)>;

ReplyPointer<xcb_get_property_reply_t> Property(xcb_connection_t* connection, xcb_window_t window,
                                                xcb_atom_t property) {
    return {xcb_get_property_reply(
                connection,
                xcb_get_property(connection, 0, window, property, XCB_ATOM_ANY, 0, 1024), nullptr),
            &std::free};
}

} // namespace

xcb_connection_t* X11Connection() {
    const auto* x11 = qApp ? qApp->nativeInterface<QNativeInterface::QX11Application>() : nullptr;
    return x11 ? x11->connection() : nullptr;
}

xcb_window_t X11RootWindow(xcb_connection_t* connection) {
    return xcb_setup_roots_iterator(xcb_get_setup(connection)).data->root;
}

xcb_window_t X11WindowOf(QWidget& window) {
    return xcb_window_t(window.winId());
}

xcb_atom_t X11Atom(xcb_connection_t* connection, const char* name) {
    const ReplyPointer<xcb_intern_atom_reply_t> reply(
        xcb_intern_atom_reply(
            connection, xcb_intern_atom(connection, 0, quint16(std::strlen(name)), name), nullptr),
        &std::free);
    return reply ? reply->atom : xcb_atom_t(XCB_ATOM_NONE);
}

QList<quint32> X11Cardinals(xcb_connection_t* connection, xcb_window_t window,
                            xcb_atom_t property) {
    const auto reply = Property(connection, window, property);
    if (!reply || reply->format != 32)
        return {};
    const auto* data = static_cast<const quint32*>(xcb_get_property_value(reply.get()));
    return QList<quint32>(data, data + xcb_get_property_value_length(reply.get()) / 4);
}

QByteArray X11Bytes(xcb_connection_t* connection, xcb_window_t window, xcb_atom_t property) {
    const auto reply = Property(connection, window, property);
    if (!reply || reply->format != 8)
        return {};
    return QByteArray(static_cast<const char*>(xcb_get_property_value(reply.get())),
                      xcb_get_property_value_length(reply.get()));
}

QByteArray X11WindowManagerName(xcb_connection_t* connection) {
    const xcb_atom_t check = X11Atom(connection, "_NET_SUPPORTING_WM_CHECK");
    const QList<quint32> owner = X11Cardinals(connection, X11RootWindow(connection), check);
    if (owner.isEmpty())
        return {};
    return X11Bytes(connection, owner.first(), X11Atom(connection, "_NET_WM_NAME"));
}

#include "platform/LaunchToken.h"

#include <QGuiApplication>
#include <QWindow>
#include <QtGui/qguiapplication_platform.h>

#include <xcb/xcb.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>

namespace corvane {

LaunchToken LaunchToken::fromEnvironment() {
    LaunchToken token;
    const QByteArray activation = qgetenv("XDG_ACTIVATION_TOKEN");
    const QByteArray startup = qgetenv("DESKTOP_STARTUP_ID");
    if (isPlausible(activation)) token.activationToken = activation;
    if (isPlausible(startup)) token.startupId = startup;
    return token;
}

bool LaunchToken::isPlausible(const QByteArray& value) {
    if (value.isEmpty() || value.size() > kMaxLength) return false;
    return std::all_of(value.begin(), value.end(),
                       [](char c) { return c > ' ' && c < 0x7F && c != '"' && c != '\\'; });
}

std::optional<quint32> LaunchToken::launchTime() const {
    const qsizetype at = startupId.lastIndexOf("_TIME");
    if (at < 0) return std::nullopt;
    bool ok = false;
    const quint32 time = startupId.mid(at + 5).toUInt(&ok);
    if (!ok || time == 0) return std::nullopt;
    return time;
}

namespace {

xcb_atom_t atom(xcb_connection_t* connection, const char* name) {
    xcb_intern_atom_reply_t* reply =
        xcb_intern_atom_reply(connection, xcb_intern_atom(connection, 0, uint16_t(std::strlen(name)), name), nullptr);
    if (!reply) return XCB_ATOM_NONE;
    const xcb_atom_t atom = reply->atom;
    std::free(reply);
    return atom;
}

// A start-up notification message to whoever shows the launch's progress
// (the busy pointer, a task bar entry): 20 bytes at a time, the first piece
// marked as the beginning.
void sendStartupMessage(xcb_connection_t* connection, xcb_window_t root, xcb_window_t from,
                        const QByteArray& message) {
    const xcb_atom_t begin = atom(connection, "_NET_STARTUP_INFO_BEGIN");
    const xcb_atom_t more = atom(connection, "_NET_STARTUP_INFO");
    const QByteArray bytes = message + '\0';
    for (qsizetype at = 0; at < bytes.size(); at += 20) {
        xcb_client_message_event_t event{};
        event.response_type = XCB_CLIENT_MESSAGE;
        event.format = 8;
        event.window = from;
        event.type = at == 0 ? begin : more;
        std::memcpy(event.data.data8, bytes.constData() + at, std::size_t(std::min<qsizetype>(20, bytes.size() - at)));
        xcb_send_event(connection, 0, root, XCB_EVENT_MASK_PROPERTY_CHANGE, reinterpret_cast<const char*>(&event));
    }
}

// The X way: the window takes the launch's startup id, which window
// managers read as that launch's wish to show it, and asks for the focus
// with the time of the launch (the user's click) rather than with the last
// time the program itself saw, which a window manager that guards against
// focus stealing would refuse. Then the launch is complete.
bool bringForwardOnX11(QWindow* window, const LaunchToken& launch) {
    auto* x11 = qGuiApp->nativeInterface<QNativeInterface::QX11Application>();
    if (!x11 || !x11->connection() || launch.startupId.isEmpty()) return false;
    xcb_connection_t* connection = x11->connection();
    const auto id = xcb_window_t(window->winId());
    const xcb_window_t root = xcb_setup_roots_iterator(xcb_get_setup(connection)).data->root;
    xcb_change_property(connection, XCB_PROP_MODE_REPLACE, id, atom(connection, "_NET_STARTUP_ID"),
                        atom(connection, "UTF8_STRING"), 8, uint32_t(launch.startupId.size()),
                        launch.startupId.constData());
    const std::optional<quint32> time = launch.launchTime();
    if (time) {
        xcb_client_message_event_t event{};
        event.response_type = XCB_CLIENT_MESSAGE;
        event.format = 32;
        event.window = id;
        event.type = atom(connection, "_NET_ACTIVE_WINDOW");
        event.data.data32[0] = 1;  // asked by an application
        event.data.data32[1] = *time;
        xcb_send_event(connection, 0, root, XCB_EVENT_MASK_SUBSTRUCTURE_NOTIFY | XCB_EVENT_MASK_SUBSTRUCTURE_REDIRECT,
                       reinterpret_cast<const char*>(&event));
    }
    sendStartupMessage(connection, root, id, "remove: ID=" + launch.startupId);
    xcb_flush(connection);
    return time.has_value();
}

}  // namespace

void bringToFront(QWindow* window, const LaunchToken& launch) {
    if (!window || !qGuiApp) return;
    const QString platform = QGuiApplication::platformName();
    if (platform.startsWith(QLatin1String("wayland"))) {
        // Qt's xdg-shell integration hands this variable to the compositor
        // when asked to activate a window, and forgets it; where the
        // compositor offers no activation it stays, and must not reach a
        // program started later.
        const QByteArray token = !launch.activationToken.isEmpty() ? launch.activationToken : launch.startupId;
        if (!token.isEmpty()) qputenv("XDG_ACTIVATION_TOKEN", token);
        window->requestActivate();
        if (!token.isEmpty() && qgetenv("XDG_ACTIVATION_TOKEN") == token) qunsetenv("XDG_ACTIVATION_TOKEN");
        return;
    }
    if (platform == QLatin1String("xcb") && bringForwardOnX11(window, launch)) return;
    window->requestActivate();
}

}  // namespace corvane

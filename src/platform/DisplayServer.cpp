#include "platform/DisplayServer.h"

#include <QByteArray>
#include <QGuiApplication>
#include <QRegularExpression>
#include <QScreen>
#include <QString>
#include <QtGlobal>
#include <QtGui/qguiapplication_platform.h>

#include <xcb/xcb.h>
#include <xcb/xcbext.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstddef>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <netdb.h>
#include <optional>
#include <poll.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include "platform/QuitLog.h"
#include "platform/Text.h"

namespace corvane {

QByteArray preferredPlatforms(const QString& sessionType, const QString& display, const QString& waylandDisplay) {
    const bool wayland = sessionType == QLatin1String("wayland") || !waylandDisplay.isEmpty();
    if (!wayland || display.isEmpty()) return {};
    // A list, not "xcb" alone: Qt tries the next when the X server refuses
    // or is gone, where a lone xcb would abort the start.
    return QByteArrayLiteral("xcb;wayland");
}

namespace {

using Clock = std::chrono::steady_clock;

class Socket {
public:
    explicit Socket(int fd) : fd_(fd) {}
    ~Socket() {
        if (fd_ >= 0) ::close(fd_);
    }
    Socket(const Socket&) = delete;
    Socket& operator=(const Socket&) = delete;
    int fd() const { return fd_; }

private:
    int fd_;
};

int msLeft(Clock::time_point deadline) {
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now()).count();
    return left > 0 ? int(left) : 0;
}

// True when `events` came on `fd` before the deadline.
bool awaitEvents(int fd, short events, Clock::time_point deadline) {
    for (;;) {
        pollfd p{fd, events, 0};
        const int n = ::poll(&p, 1, msLeft(deadline));
        if (n > 0) return true;
        if (n == 0 || errno != EINTR) return false;
    }
}

enum class Reached { yes, no, late };

// A non-blocking connect that gives up at the deadline: a server whose
// queue of new connections is full lets a blocking one wait as well.
Reached connectBy(int fd, const sockaddr* address, socklen_t length, Clock::time_point deadline) {
    if (::connect(fd, address, length) == 0) return Reached::yes;
    if (errno != EINPROGRESS && errno != EAGAIN && errno != EINTR) return Reached::no;
    if (!awaitEvents(fd, POLLOUT, deadline)) return Reached::late;
    int error = 0;
    socklen_t size = sizeof error;
    if (::getsockopt(fd, SOL_SOCKET, SO_ERROR, &error, &size) != 0 || error != 0) return Reached::no;
    return Reached::yes;
}

// What a connected server does with the first bytes of a connection set-up
// (byte order, protocol 11.0, no authorisation): any reply, a refusal for
// want of authorisation as well, or hanging up is an answer.
XServerAnswer askToConnect(int fd, Clock::time_point deadline) {
    static const unsigned char setup[12] = {'l', 0, 11, 0, 0, 0, 0, 0, 0, 0, 0, 0};
    if (::send(fd, setup, sizeof setup, MSG_NOSIGNAL) != ssize_t(sizeof setup)) return XServerAnswer::answers;
    return awaitEvents(fd, POLLIN, deadline) ? XServerAnswer::answers : XServerAnswer::silent;
}

// The answer of a server at `address`; nothing when none takes the
// connection there.
std::optional<XServerAnswer> probeAt(int family, int type, int protocol, const sockaddr* address, socklen_t length,
                                     Clock::time_point deadline) {
    const Socket socket(::socket(family, type | SOCK_NONBLOCK | SOCK_CLOEXEC, protocol));
    if (socket.fd() < 0) return std::nullopt;
    switch (connectBy(socket.fd(), address, length, deadline)) {
        case Reached::yes:
            return askToConnect(socket.fd(), deadline);
        case Reached::late:
            return XServerAnswer::silent;
        case Reached::no:
            break;
    }
    return std::nullopt;
}

XServerAnswer probeLocal(int number, Clock::time_point deadline) {
    const QByteArray path = "/tmp/.X11-unix/X" + QByteArray::number(number);
    // The abstract name first, then the file, as xcb tries them.
    for (const bool abstract : {true, false}) {
        sockaddr_un address{};
        address.sun_family = AF_UNIX;
        const std::size_t offset = abstract ? 1 : 0;
        std::memcpy(address.sun_path + offset, path.constData(), std::size_t(path.size()));
        const auto length = socklen_t(offsetof(sockaddr_un, sun_path) + offset + std::size_t(path.size()));
        if (const std::optional<XServerAnswer> answer =
                probeAt(AF_UNIX, SOCK_STREAM, 0, reinterpret_cast<const sockaddr*>(&address), length, deadline))
            return *answer;
    }
    return XServerAnswer::unreachable;
}

XServerAnswer probeTcp(const char* host, int number, Clock::time_point deadline) {
    addrinfo hints{};
    hints.ai_family = AF_UNSPEC;
    hints.ai_socktype = SOCK_STREAM;
    addrinfo* found = nullptr;
    if (::getaddrinfo(host, QByteArray::number(6000 + number).constData(), &hints, &found) != 0)
        return XServerAnswer::unreachable;
    const std::unique_ptr<addrinfo, decltype(&::freeaddrinfo)> addresses(found, &::freeaddrinfo);
    for (const addrinfo* a = found; a; a = a->ai_next) {
        if (const std::optional<XServerAnswer> answer =
                probeAt(a->ai_family, a->ai_socktype, a->ai_protocol, a->ai_addr, a->ai_addrlen, deadline))
            return *answer;
    }
    return XServerAnswer::unreachable;
}

}  // namespace

XServerAnswer probeXServer(const QByteArray& display, std::chrono::milliseconds wait) {
    char* host = nullptr;
    int number = 0;
    if (display.isEmpty() || !xcb_parse_display(display.constData(), &host, &number, nullptr))
        return XServerAnswer::unreachable;
    const std::unique_ptr<char, decltype(&std::free)> hostName(host, &std::free);
    const Clock::time_point deadline = Clock::now() + wait;
    if (!*host || std::strcmp(host, "unix") == 0) return probeLocal(number, deadline);
    return probeTcp(host, number, deadline);
}

void preferX11() {
    if (!qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) return;
    const QByteArray display = qgetenv("DISPLAY");
    QByteArray platforms = preferredPlatforms(qEnvironmentVariable("XDG_SESSION_TYPE"), QString::fromLocal8Bit(display),
                                              qEnvironmentVariable("WAYLAND_DISPLAY"));
    if (platforms.isEmpty()) return;
    // Qt would wait for ever on a server that takes the connection and never
    // replies; one that refuses or is gone, Qt passes over by itself.
    if (probeXServer(display, kXServerAnswerWait) == XServerAnswer::silent) {
        logFailure(tr("Der X-Server „%1“ antwortet nicht: das Fenster öffnet direkt unter Wayland, wo es keinen "
                      "gespeicherten Platz einnehmen kann.")
                       .arg(QString::fromLocal8Bit(display)));
        platforms = QByteArrayLiteral("wayland");
    }
    qputenv("QT_QPA_PLATFORM", platforms);
}

namespace {
int g_positionsKnown = -1;  // set by tests; -1: ask the platform
int g_xwayland = -1;        // likewise
}  // namespace

bool windowPositionsKnown() {
    if (g_positionsKnown >= 0) return g_positionsKnown == 1;
    return !QGuiApplication::platformName().startsWith(QLatin1String("wayland"));
}

bool runsOnXWayland() {
    if (g_xwayland >= 0) return g_xwayland == 1;
    static const bool xwayland = [] {
        auto* x11 = qGuiApp ? qGuiApp->nativeInterface<QNativeInterface::QX11Application>() : nullptr;
        if (!x11 || !x11->connection()) return false;
        static xcb_extension_t extension{"XWAYLAND", 0};
        const xcb_query_extension_reply_t* reply = xcb_get_extension_data(x11->connection(), &extension);
        if (reply && reply->present) return true;
        // XWayland before 23.1 announces nothing, but names its outputs so.
        static const QRegularExpression outputName(QStringLiteral("^XWAYLAND[0-9]+$"));
        const QList<QScreen*> screens = QGuiApplication::screens();
        return std::any_of(screens.begin(), screens.end(),
                           [](const QScreen* s) { return outputName.match(s->name()).hasMatch(); });
    }();
    return xwayland;
}

namespace testing {
ScopedWindowPositionsKnown::ScopedWindowPositionsKnown(bool known) {
    g_positionsKnown = known ? 1 : 0;
}
ScopedWindowPositionsKnown::~ScopedWindowPositionsKnown() {
    g_positionsKnown = -1;
}
ScopedXWayland::ScopedXWayland(bool xwayland) { g_xwayland = xwayland ? 1 : 0; }
ScopedXWayland::~ScopedXWayland() { g_xwayland = -1; }
}  // namespace testing

void sendFramesWithoutSharedMemory() {
    if (qEnvironmentVariableIsSet("QT_XCB_NO_MITSHM")) return;
    qputenv("QT_XCB_NO_MITSHM", "1");
}

}  // namespace corvane

#pragma once

#include <QByteArray>
#include <QString>

#include <chrono>

namespace corvane {

// Window positions need X11: Wayland ignores where a program puts its
// windows, so under Wayland our windows go through XWayland when it is
// there, and natively when it is not (or does not answer): the start must
// never fail for want of an X server, nor wait for one that never answers
// (Qt's own connection would wait for ever). Call before the application
// object is made; an explicit QT_QPA_PLATFORM wins.
void preferX11();

// The QT_QPA_PLATFORM list preferX11() sets for this environment; empty
// when Qt's own choice stands.
QByteArray preferredPlatforms(const QString& sessionType, const QString& display, const QString& waylandDisplay);

// What an X server does when a client starts to connect.
enum class XServerAnswer {
    answers,      // it replies (even with a refusal) or hangs up
    silent,       // it takes the connection and says nothing within the wait
    unreachable,  // nothing takes the connection (or the name is no display)
};

// Connects to `display` (a DISPLAY value) the way Xlib and xcb do, sends the
// start of the connection set-up and waits at most `wait` for any reply.
XServerAnswer probeXServer(const QByteArray& display, std::chrono::milliseconds wait);

// How long an X server may take to answer before the start goes on without
// it. An X server a Wayland desktop starts on the first connection (XWayland
// on demand) answers well within it.
inline constexpr std::chrono::milliseconds kXServerAnswerWait{2000};

// Whether the window system tells a program where its windows stand and
// lets it place them. Native Wayland does neither (it reports 0,0): there
// a window's size is kept, its place is not.
bool windowPositionsKnown();

// Whether the X server is one a Wayland compositor runs (it announces the
// XWAYLAND extension, or before XWayland 23.1 names its outputs XWAYLAND0,
// ...). Its windows are the compositor's to move: a wlroots compositor
// neither carries out nor answers a program's own moves there.
bool runsOnXWayland();

namespace testing {
// Makes windowPositionsKnown() answer `known` while it lives.
class ScopedWindowPositionsKnown {
public:
    explicit ScopedWindowPositionsKnown(bool known);
    ~ScopedWindowPositionsKnown();
    ScopedWindowPositionsKnown(const ScopedWindowPositionsKnown&) = delete;
    ScopedWindowPositionsKnown& operator=(const ScopedWindowPositionsKnown&) = delete;
};

// Makes runsOnXWayland() answer `xwayland` while it lives.
class ScopedXWayland {
public:
    explicit ScopedXWayland(bool xwayland);
    ~ScopedXWayland();
    ScopedXWayland(const ScopedXWayland&) = delete;
    ScopedXWayland& operator=(const ScopedXWayland&) = delete;
};
}  // namespace testing

// Frames go to the X server as plain image requests, not through shared
// memory: with shared memory Qt waits for the server to finish reading the
// last frame before it paints the next, a round trip per frame that cost a
// sweeping second hand more than drawing it (and the server more too). The
// clock's frames are small pieces of the window. Call before the
// application object is made; an explicit QT_XCB_NO_MITSHM wins.
void sendFramesWithoutSharedMemory();

}  // namespace corvane

#pragma once

#include <QByteArray>
#include <QString>

namespace corvane {

// Window positions need X11: Wayland ignores where a program puts its
// windows, so under Wayland our windows go through XWayland when it is
// there, and natively when it is not (or does not answer): the start must
// never fail for want of an X server. Call before the application object is
// made; an explicit QT_QPA_PLATFORM wins.
void preferX11();

// The QT_QPA_PLATFORM list preferX11() sets for this environment; empty
// when Qt's own choice stands.
QByteArray preferredPlatforms(const QString& sessionType, const QString& display, const QString& waylandDisplay);

// Whether the window system tells a program where its windows stand and
// lets it place them. Native Wayland does neither (it reports 0,0): there
// a window's size is kept, its place is not.
bool windowPositionsKnown();

namespace testing {
// Makes windowPositionsKnown() answer `known` while it lives.
class ScopedWindowPositionsKnown {
public:
    explicit ScopedWindowPositionsKnown(bool known);
    ~ScopedWindowPositionsKnown();
    ScopedWindowPositionsKnown(const ScopedWindowPositionsKnown&) = delete;
    ScopedWindowPositionsKnown& operator=(const ScopedWindowPositionsKnown&) = delete;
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

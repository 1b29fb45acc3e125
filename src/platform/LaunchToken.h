#pragma once

#include <QByteArray>
#include <optional>

class QWindow;

namespace corvane {

// What a desktop hands a program it launches so that the program's window
// may come to the front: Wayland's activation token and the X startup id
// (desktops set one or both, often to the same value). A second start of
// the program passes them on to the running one, whose window is the one to
// come forward.
struct LaunchToken {
    QByteArray activationToken;  // XDG_ACTIVATION_TOKEN
    QByteArray startupId;        // DESKTOP_STARTUP_ID

    // From this process's environment. Read it before the application
    // object is made: Qt's X11 platform takes DESKTOP_STARTUP_ID out of it.
    static LaunchToken fromEnvironment();

    // Only values a desktop would hand out (printable ASCII, no blanks,
    // quotes or backslashes, at most kMaxLength bytes): anything else, from
    // wherever it came, is dropped.
    static bool isPlausible(const QByteArray& value);
    static constexpr int kMaxLength = 512;

    // The X server time the startup id was launched at ("…_TIME1234").
    std::optional<quint32> launchTime() const;

    bool isEmpty() const { return activationToken.isEmpty() && startupId.isEmpty(); }
    bool operator==(const LaunchToken&) const = default;
};

// Asks the window system to bring `window` forward and give it the focus,
// with the launch that asked for it as the proof that the user wants it:
// under Wayland its activation token, under X11 its startup id (set on the
// window, which the window manager takes as the launch's activation, with
// the launch's time) and the end of its start-up notification. Without a
// token, the window system judges the plain request by its own rules.
void bringToFront(QWindow* window, const LaunchToken& launch);

}  // namespace corvane

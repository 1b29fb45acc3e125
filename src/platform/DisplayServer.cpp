#include "platform/DisplayServer.h"

#include <QByteArray>
#include <QGuiApplication>
#include <QString>
#include <QtGlobal>

namespace corvane {

QByteArray preferredPlatforms(const QString& sessionType, const QString& display, const QString& waylandDisplay) {
    const bool wayland = sessionType == QLatin1String("wayland") || !waylandDisplay.isEmpty();
    if (!wayland || display.isEmpty()) return {};
    // A list, not "xcb" alone: Qt tries the next when the X server refuses
    // or is gone, where a lone xcb would abort the start.
    return QByteArrayLiteral("xcb;wayland");
}

void preferX11() {
    if (!qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) return;
    const QByteArray platforms =
        preferredPlatforms(qEnvironmentVariable("XDG_SESSION_TYPE"), qEnvironmentVariable("DISPLAY"),
                           qEnvironmentVariable("WAYLAND_DISPLAY"));
    if (!platforms.isEmpty()) qputenv("QT_QPA_PLATFORM", platforms);
}

namespace {
int g_positionsKnown = -1;  // set by tests; -1: ask the platform
}  // namespace

bool windowPositionsKnown() {
    if (g_positionsKnown >= 0) return g_positionsKnown == 1;
    return !QGuiApplication::platformName().startsWith(QLatin1String("wayland"));
}

namespace testing {
ScopedWindowPositionsKnown::ScopedWindowPositionsKnown(bool known) {
    g_positionsKnown = known ? 1 : 0;
}
ScopedWindowPositionsKnown::~ScopedWindowPositionsKnown() {
    g_positionsKnown = -1;
}
}  // namespace testing

void sendFramesWithoutSharedMemory() {
    if (qEnvironmentVariableIsSet("QT_XCB_NO_MITSHM")) return;
    qputenv("QT_XCB_NO_MITSHM", "1");
}

}  // namespace corvane

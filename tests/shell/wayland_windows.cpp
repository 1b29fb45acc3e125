// The clock window natively on Wayland, in a compositor that
// wayland_windows.sh starts: minimising is something no other platform keeps
// from the program.
#include <gtest/gtest.h>

#include <QApplication>
#include <QTemporaryDir>
#include <QTest>
#include <QWindow>

#include "DelegateHarness.h"
#include "TestWait.h"
#include "platform/system/SingleInstance.h"

using namespace corvane;
using namespace corvane::testing;

namespace {

// Whether the compositor shows the window: one it hides (minimised) stops
// answering its frames, and Qt then counts it as not exposed. The window's
// content (which covers the whole window) draws anew meanwhile so that
// there are frames to answer.
bool shownWithin(ClockWindow& window, bool shown, int ms) {
    return test::waitUntil(
        [&] {
            window.content()->update();
            return window.windowHandle() && window.windowHandle()->isExposed() == shown;
        },
        ms);
}

// Shown, and for long enough that the compositor has answered its frames:
// put into the dock before the compositor has even shown it, a window is
// shown all the same (as it would be for a user who could click that fast).
bool shownSteadily(ClockWindow& window) {
    for (int tries = 0; tries < 50; ++tries) {
        if (!shownWithin(window, true, 5000)) return false;
        if (!shownWithin(window, false, 400)) return true;
    }
    return false;
}

}  // namespace

// Put into the dock by the program itself, the window is never reported
// minimised: a second start still brings it back, and so does an alarm.
TEST(NativeWayland, AClockWindowInTheDockComesBackForASecondStartAndForAnAlarm) {
    ASSERT_EQ(QGuiApplication::platformName(), QStringLiteral("wayland"));
    QTemporaryDir runtime;
    ASSERT_TRUE(runtime.isValid());
    DelegateHarness d;
    AppSettings s = ModelHarness::quietSettings();
    d.start(s);
    ASSERT_TRUE(shownSteadily(d.window()));

    SingleInstance first(runtime.filePath(QStringLiteral("instance")));
    ASSERT_TRUE(first.claim());
    QObject::connect(&first, &SingleInstance::activationRequested, d.delegate.get(),
                     [&](const LaunchToken& launch) { d.delegate->showClockFor(launch); });
    for (const char* how : {"second start", "alarm"}) {
        SCOPED_TRACE(how);
        ASSERT_TRUE(shownSteadily(d.window()));
        d.delegate->minimizeToDock();
        ASSERT_TRUE(shownWithin(d.window(), false, 5000)) << "the compositor still shows the window";
        if (std::string(how) == "second start") {
            SingleInstance second(runtime.filePath(QStringLiteral("instance")));
            EXPECT_FALSE(second.claim(LaunchToken{"token-of-the-launch", {}}));
        } else {
            AlarmSettings alarm;
            alarm.isEnabled = true;
            alarm.sound.source = SoundSource::builtIn;
            d.model().fireAlarm(1, alarm, d.model().now(), d.model().now());
        }
        EXPECT_TRUE(shownWithin(d.window(), true, 5000));
    }
}

int main(int argc, char** argv) {
    // The platform the script chose (wayland), not the offscreen one of the
    // other tests.
    QApplication app(argc, argv);
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}

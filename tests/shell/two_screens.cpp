// The clock window and the settings window on two monitors of 800 by 800
// side by side (tests/two_screens.json, Qt's offscreen platform with two
// screens): a frame the two show together opens as it stood and stays so;
// only what neither shows moves.

#include <gtest/gtest.h>

#include <QApplication>
#include <QScreen>
#include <QTest>

#include "TestWait.h"
#include "shell/DelegateHarness.h"
#include "shell/SettingsWindow.h"

using namespace corvane;
using namespace corvane::testing;

namespace {

bool twoScreens() { return QGuiApplication::screens().size() == 2; }

QRect storedFrame(const AppSettings& s) {
    return QRect(int(s.windowLeft.value_or(-1)), int(s.windowTop.value_or(-1)), int(s.windowWidth.value_or(-1)),
                 int(s.windowHeight.value_or(-1)));
}

}  // namespace

TEST(TwoScreens, TheClockWindowOpensAcrossBothAndKeepsThatFrame) {
    if (!twoScreens()) GTEST_SKIP() << "needs tests/two_screens.json";
    const struct {
        const char* what;
        QRect stored;
        QRect opens;
    } cases[] = {
        {"across both", {200, 100, 1200, 700}, {200, 100, 1200, 700}},
        {"reaching past the right one", {1000, 100, 1000, 700}, {600, 100, 1000, 700}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        DelegateHarness d;
        AppSettings s = ModelHarness::quietSettings();
        s.windowLeft = c.stored.x();
        s.windowTop = c.stored.y();
        s.windowWidth = c.stored.width();
        s.windowHeight = c.stored.height();
        d.start(s);
        EXPECT_EQ(d.window().geometry(), c.opens);
        // The window system's reports of that place come and are stored.
        ASSERT_TRUE(test::waitUntil([&] { return storedFrame(d.model().settings()) == c.opens; }, 2000))
            << "stored: " << storedFrame(d.model().settings()).x() << "," << storedFrame(d.model().settings()).y()
            << " " << storedFrame(d.model().settings()).width() << "x" << storedFrame(d.model().settings()).height();
        QTest::qWait(100);
        EXPECT_EQ(storedFrame(d.model().settings()), c.opens);
    }
}

// Squared for one analog clock, the window keeps its top-left corner where
// the screens together show the square.
TEST(TwoScreens, TheSquareForOneAnalogClockStaysAcrossBoth) {
    if (!twoScreens()) GTEST_SKIP() << "needs tests/two_screens.json";
    DelegateHarness d;
    AppSettings s = ModelHarness::quietSettings();  // digital, one clock
    s.windowLeft = 500;
    s.windowTop = 100;
    s.windowWidth = 900;
    s.windowHeight = 600;
    d.start(s);
    ASSERT_EQ(d.window().geometry(), QRect(500, 100, 900, 600));
    d.model().editSettings([](AppSettings& a) { a.displayMode = ClockDisplayMode::analog; });
    QApplication::processEvents();
    EXPECT_EQ(d.window().geometry(), QRect(500, 100, 600, 600));
    EXPECT_EQ(storedFrame(d.model().settings()), QRect(500, 100, 600, 600));
}

TEST(TwoScreens, TheSettingsWindowOpensAgainAcrossBoth) {
    if (!twoScreens()) GTEST_SKIP() << "needs tests/two_screens.json";
    DelegateHarness d;
    d.start(ModelHarness::quietSettings());
    QWidget* settings = d.openSettingsWindow();
    ASSERT_NE(settings, nullptr);
    const QRect across(300, 120, 1000, 600);
    settings->setGeometry(across);
    ASSERT_TRUE(test::waitUntil([&] { return settings->windowHandle()->position() == across.topLeft(); }, 2000));
    QApplication::processEvents();
    settings->close();
    d.model().settingsService().waitUntilIdle();  // the frame is written there

    SettingsWindow again(d.model(), d.model().settingsService().windowStateFilePath());
    EXPECT_TRUE(again.restoreFrame());
    EXPECT_EQ(again.geometry(), across);
}

// The widget on two monitors of 800 by 800 side by side (tests/two_screens.json,
// Qt's offscreen platform with two screens): it stays where the two show it
// together, also when it grows; only what neither shows moves.

#include <gtest/gtest.h>

#include <QAction>
#include <QGuiApplication>
#include <QMenu>

#include "widget/WidgetWindow.h"
#include "WindowHost.h"

using namespace corvane;
using corvane::testing::WindowHost;

TEST(TwoScreens, TheWidgetGrowsAcrossBothWithoutMovingToOne) {
    if (QGuiApplication::screens().size() != 2) GTEST_SKIP() << "needs tests/two_screens.json";
    const struct {
        const char* what;
        QPoint stored;
        QPoint large;  // where it stands once "Groß"
    } cases[] = {
        {"across both", {700, 100}, {700, 100}},
        {"growing past the right one", {1400, 100}, {1236, 100}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        WindowHost h;
        ASSERT_TRUE(h.settings.save({WidgetFamily::systemSmall, c.stored, false}));
        WidgetWindow window(h.runner, h.zones, h.settings);
        ASSERT_EQ(window.pos(), c.stored);
        window.contextMenu()->actions()[2]->trigger();  // "Groß"
        EXPECT_EQ(window.size(), QSize(364, 382));
        EXPECT_EQ(window.pos(), c.large);
    }
}

// The widget on two monitors of 800 by 800 side by side (tests/two_screens.json,
// Qt's offscreen platform with two screens): it stays where the two show it
// together, also when it grows; only what neither shows moves.

#include <gtest/gtest.h>

#include <QAction>
#include <QGuiApplication>
#include <QMenu>
#include <QScreen>
#include <QTemporaryDir>

#include "platform/Clock.h"
#include "platform/TimeZones.h"
#include "widget/ClockProvider.h"
#include "widget/HostSettings.h"
#include "widget/TimelineRunner.h"
#include "widget/WallClockAlarm.h"
#include "widget/WidgetWindow.h"

using namespace corvane;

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
        QTemporaryDir config;
        FakeClock clock{QDateTime(QDate(2026, 6, 10), QTime(10, 41, 27), QTimeZone::utc()).toMSecsSinceEpoch()};
        FixedTimeZoneProvider zones{"Europe/Berlin"};
        ClockProvider provider{std::nullopt, clock, zones};
        FakeWallClockAlarm alarm;
        TimelineRunner runner{provider, clock, alarm};
        HostSettings settings{config.path(), QStringLiteral("tickora-widget")};
        ASSERT_TRUE(settings.save({WidgetFamily::systemSmall, c.stored, false}));
        WidgetWindow window(runner, zones, settings);
        ASSERT_EQ(window.pos(), c.stored);
        window.contextMenu()->actions()[2]->trigger();  // "Groß"
        EXPECT_EQ(window.size(), QSize(364, 382));
        EXPECT_EQ(window.pos(), c.large);
    }
}

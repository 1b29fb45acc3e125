#pragma once

// What the widget's window stands on in the tests: a fixed clock and zone,
// the built-in sample, and its own settings in a folder of its own.

#include <QDate>
#include <QDateTime>
#include <QTemporaryDir>
#include <QTimeZone>

#include "platform/Clock.h"
#include "platform/TimeZones.h"
#include "widget/ClockProvider.h"
#include "widget/HostSettings.h"
#include "widget/TimelineRunner.h"
#include "widget/WallClockAlarm.h"

namespace corvane::testing {

struct WindowHost {
    QTemporaryDir config;
    FakeClock clock{QDateTime(QDate(2026, 6, 10), QTime(10, 41, 27), QTimeZone::utc()).toMSecsSinceEpoch()};
    FixedTimeZoneProvider zones{"Europe/Berlin"};
    ClockProvider provider{std::nullopt, clock, zones};
    FakeWallClockAlarm alarm;
    TimelineRunner runner{provider, clock, alarm};
    HostSettings settings{config.path(), QStringLiteral("tickora-widget")};
};

}  // namespace corvane::testing

// The card's menu names the clocks as the map does, with the shipped
// catalogue: by the city each clock stands for, the one whose card and badge
// carry its number, whatever zone name the clock was stored under.

#include <gtest/gtest.h>

#include <QMenu>

#include "MenuDividers.h"
#include "appmodel/ModelHarness.h"
#include "shell/components/AppPalette.h"
#include "worldmap/CityCard.h"

using namespace corvane;
using namespace corvane::testing;

namespace {

const bool kShippedCatalogue = [] {
    qputenv("CORVANE_RESOURCE_DIR", QByteArray(CORVANE_TEST_DATA "/../resources"));
    return true;
}();

ClockEntry clockIn(const char* zone, const char* name = "") {
    ClockEntry c = ClockEntry::makeNew();
    c.timeZoneID = QString::fromLatin1(zone);
    c.name = QString::fromUtf8(name);
    return c;
}

// The most populous city of that name.
const WorldCity* city(const QString& name) {
    for (const WorldCity* c : WorldCity::allMostPopulousFirst())
        if (c->name == name) return c;
    return nullptr;
}

}  // namespace

TEST(CityCardMenu, NamesEveryClockAsTheMapDoes) {
    ASSERT_TRUE(kShippedCatalogue);
    ASSERT_GT(WorldCity::all().size(), 900u);
    ModelHarness h;  // the computer's zone is Europe/Berlin
    AppSettings s = ModelHarness::quietSettings();
    s.clocks = {clockIn("Europe/Berlin"),     clockIn("Asia/Calcutta"),  clockIn("Asia/Tokyo"),
                clockIn("US/Eastern"),        clockIn("Europe/Kiev"),    clockIn("Asia/Saigon"),
                clockIn("Asia/Katmandu"),     clockIn("Europe/Berlin", "Büro"), clockIn("America/Godthab"),
                clockIn(""),                  clockIn("Antarctica/Troll")};
    h.writeSettings(s);
    AppModel& m = h.make();

    const char* expected[] = {"Berlin", "Kalkutta",  "Tokio", "New York",          "Kiew",   "Ho-Chi-Minh-Stadt",
                              "Kathmandu", "Büro", "Nuuk",  "Ortszeit · Berlin", "Troll"};
    const WorldCity* berlin = city(QStringLiteral("Berlin"));
    ASSERT_NE(berlin, nullptr);
    CityCard card(m, *berlin, true, {});
    QMenu menu;
    card.buildMenu(menu);
    QStringList titles;
    for (QAction* a : menu.actions())
        if (a->text().startsWith(QLatin1String("Uhr ")) && a->text().contains(u':')) titles << a->text();
    ASSERT_EQ(titles.size(), qsizetype(std::size(expected)));
    for (int i = 0; i < int(std::size(expected)); ++i) {
        SCOPED_TRACE(s.clocks[std::size_t(i)].timeZoneID.toStdString());
        EXPECT_EQ(titles[i], QStringLiteral("Uhr %1: %2").arg(i + 1).arg(QString::fromUtf8(expected[i])));
        // The card of the city so named knows the clock by that number.
        const WorldCity* named = m.cityForTimeZone(s.clocks[std::size_t(i)]);
        if (!named || s.clocks[std::size_t(i)].timeZoneID.isEmpty()) continue;
        EXPECT_EQ(named->name, QString::fromUtf8(expected[i]));
        CityCard itsCard(m, *named, false, {});
        ASSERT_TRUE(itsCard.matchingClockIndex().has_value());
        EXPECT_EQ(*itsCard.matchingClockIndex(), i);
    }
}

// The divider before "Uhr N entfernen" shows on the dark palette as on the
// light one, as the program's own menu's do.
TEST(CityCardMenu, ItsDividerShowsOnBothPalettes) {
    ModelHarness h;
    AppSettings s = ModelHarness::quietSettings();
    s.clocks = {clockIn("Europe/Berlin"), clockIn("Asia/Tokyo")};
    h.writeSettings(s);
    AppModel& m = h.make();
    const WorldCity* berlin = city(QStringLiteral("Berlin"));
    ASSERT_NE(berlin, nullptr);
    for (const ThemeMode mode : {ThemeMode::dark, ThemeMode::light}) {
        const ThemeColors theme = ThemeColors::make(mode, std::nullopt, true, 1.0);
        SCOPED_TRACE(theme.isDark ? "dark" : "light");
        applyAppPalette(theme);
        CityCard card(m, *berlin, true, {});
        QMenu* menu = card.findChild<QMenu*>();
        ASSERT_NE(menu, nullptr);
        card.buildMenu(*menu);
        const QVector<double> dividers = dividerContrasts(*menu);
        ASSERT_FALSE(dividers.isEmpty());
        for (const double contrast : dividers) EXPECT_GE(contrast, 1.4) << "a divider the eye cannot find";
    }
}

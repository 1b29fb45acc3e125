// The settings window's world-map page: its legend values and its caption.

#include <gtest/gtest.h>


#include "MapFixture.h"
#include "appmodel/ModelHarness.h"
#include "worldmap/WorldMapSettings.h"
#include "worldmap/WorldMapView.h"

using namespace corvane;
using namespace corvane::testing;

TEST(WorldMapPage, LegendTexts) {
    struct Sun {
        double lat, lon;
        const char* text;
    };
    // Coordinates keep one decimal with a German comma, so -0.04 prints as 0,0 yet keeps its W,
    // and 179.96 rounds up to 180,0 O; -180 is reported as W.
    for (const Sun& s : {Sun{-23.44, 45.0, "23,4° S · 45,0° O"}, Sun{0.0, -180.0, "0,0° N · 180,0° W"},
                         Sun{23.44, -0.04, "23,4° N · 0,0° W"}, Sun{7.25, 179.96, "7,3° N · 180,0° O"}}) {
        EXPECT_EQ(WorldMapSettings::sunCoordinatesText(s.lat, s.lon), QString::fromUtf8(s.text));
    }
    struct Lit {
        double fraction;
        int percent;
    };
    // Fractions become whole percents rounded half up: 0.125 gives 13 and 0.005 gives 1, while
    // 0.0049 stays 0.
    for (const Lit& l : {Lit{0.0, 0}, Lit{0.125, 13}, Lit{0.005, 1}, Lit{0.0049, 0}, Lit{1.0, 100}})
        EXPECT_EQ(WorldMapSettings::litPercent(l.fraction), l.percent) << l.fraction;

    // The caption starts with the city count and ends with the credit for the map data.
    EXPECT_TRUE(WorldMapSettings::captionText(0).startsWith(QStringLiteral("Maus auf eine der 0 Städte bewegen: ")));
    EXPECT_TRUE(WorldMapSettings::captionText(0).endsWith(QStringLiteral("Kartendaten: Natural Earth (gemeinfrei).")));
}

TEST(WorldMapPage, ShowsTheLiveValuesAndTheCatalogueSize) {
    ModelHarness h;
    AppModel& model = h.make();
    WorldMapSettings page(model);
    // The test fixture's catalogue holds eight cities, and the caption reports that number.
    EXPECT_TRUE(page.caption().startsWith(QStringLiteral("Maus auf eine der 8 Städte")));
    // 10 March 2026 around 06:00 UTC: the sun stands over the Indian Ocean,
    // a little south of the equator.
    EXPECT_TRUE(page.sunDetail().contains(QStringLiteral("° S · ")) && page.sunDetail().endsWith(QStringLiteral("° O")))
        << page.sunDetail().toStdString();
    EXPECT_TRUE(page.moonTitle().startsWith(QStringLiteral("Mond · "))) << page.moonTitle().toStdString();
    EXPECT_TRUE(page.moonDetail().endsWith(QStringLiteral("\u00A0% beleuchtet")));
}

// The page's map moves the local clock's badge along with the computer.
TEST(WorldMapPage, TheMapFollowsTheComputersZone) {
    ModelHarness h;
    AppModel& model = h.make();
    WorldMapSettings page(model);
    const WorldMapView& map = *page.map();
    // clockMarks maps a city's name|country key to the number of the clock that shows it; the
    // local clock, number 1, starts on Berlin.
    ASSERT_EQ(map.clockMarks().value(QStringLiteral("Berlin|Deutschland")), 1);
    h.zones.setZone(QTimeZone("Asia/Tokyo"));
    // Once the zone changes and is announced, the badge moves to Tokyo and Berlin's mark goes,
    // leaving a single entry.
    h.zoneWatcher->announce();
    EXPECT_EQ(map.clockMarks().value(QStringLiteral("Tokio|Japan")), 1);
    EXPECT_EQ(map.clockMarks().size(), 1);
}

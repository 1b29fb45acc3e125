// The main window's map when its land file is beyond the reader's cap (a
// file of finer outlines put in its place): the map shows borders and the
// shipped cities, says that land.bin is too large, and the line stands on the
// open sea where it covers no city. Pictures to look at, light and dark.

#include <gtest/gtest.h>

#include <QFile>
#include <QTemporaryDir>

#include "ScreenShot.h"
#include "worldmap/MapLayers.h"
#include "worldmap/MapShapes.h"

using namespace corvane;
using namespace corvane::testing;

namespace {

// The data files are read once per process, so the folder is laid out
// before any test runs: the shipped borders and catalogue, and the shipped
// land nine times over, some 2.2 MB.
QTemporaryDir& resources() {
    static QTemporaryDir dir;
    return dir;
}
const bool kOversizedLand = [] {
    const QString shipped = QStringLiteral(CORVANE_TEST_DATA "/../resources/");
    for (const char* name : {"borders.bin", "cities.tsv"})
        QFile::copy(shipped + QLatin1String(name), resources().filePath(QLatin1String(name)));
    QFile land(shipped + QStringLiteral("land.bin"));
    QFile big(resources().filePath(QStringLiteral("land.bin")));
    if (land.open(QIODevice::ReadOnly) && big.open(QIODevice::WriteOnly)) {
        const QByteArray bytes = land.readAll();
        for (int i = 0; i < 9; ++i) big.write(bytes);
    }
    qputenv("CORVANE_RESOURCE_DIR", QFile::encodeName(resources().path()));
    return true;
}();

}  // namespace

TEST(WorldMapScreens, OversizedLandSaysTooLargeBesideTheCities) {
    ASSERT_GT(QFileInfo(resources().filePath(QStringLiteral("land.bin"))).size(), MapShapes::kMaxFileBytes);
    ASSERT_GT(WorldCity::all().size(), 900u);
    const WorldMapFactory factory;
    for (const bool dark : {false, true}) {
        Shot shot;
        WorldMapView* map = shot.showMainWindow(shot.start(dark, true), {900, 520});
        ASSERT_NE(map, nullptr);
        EXPECT_EQ(map->accessibleDescription(), "Kartendaten unvollständig: land.bin ist zu groß");
        const QRectF hint = map->dataHintRect();
        ASSERT_FALSE(hint.isEmpty());
        EXPECT_TRUE(map->mapRect().contains(hint));
        const double badge = 6.5 * skyScale(map->mapRect().width()).g;
        for (const WorldCity& c : WorldCity::all())
            EXPECT_FALSE(hint.adjusted(-badge, -badge, badge, badge).contains(map->cityPoint(c)))
                << "the notice covers " << c.name.toStdString();
        EXPECT_TRUE(shot.save(dark ? "world_map_land_too_large_dark" : "world_map_land_too_large"));
    }
}

// The model's lookups: names, zones, swatches, weekdays and clock helpers.

#include <gtest/gtest.h>
#include <unicode/locid.h>

#include "appmodel/ModelHarness.h"

using namespace corvane;
using namespace corvane::testing;

// With an empty full name, the greeting takes the second entry of `names` exactly as given,
// lowercase "anna" included.
TEST(GivenName, EmptyFullNameGreetsWithTheAccountName) {
    ModelHarness h;
    h.names = {QString(), QStringLiteral("anna")};
    AppModel& m = h.make();
    EXPECT_EQ(m.greetingText(), QStringLiteral("Guten Morgen, anna!"));
}

// The city is the id's last part with underscores as spaces, and the region is its first part.
// `searchText` starts with the lowercased id, then the lowercased city, each followed by a space.
// An id unknown to the zone data still gets its city this way.
TEST(ZoneList, EntriesAndFilter) {
    const TimeZoneInfo three(QStringLiteral("America/Argentina/Buenos_Aires"));
    EXPECT_EQ(three.city, QStringLiteral("Buenos Aires"));
    EXPECT_EQ(three.region, QStringLiteral("America"));
    EXPECT_TRUE(three.searchText.startsWith(QStringLiteral("america/argentina/buenos_aires buenos aires ")));
    const TimeZoneInfo bogus(QStringLiteral("Nowhere/Gibt_Es_Nicht"));
    EXPECT_EQ(bogus.searchText, QStringLiteral("nowhere/gibt_es_nicht gibt es nicht "));

    // UTC, Etc/GMT+1 and SystemV/AST4 are dropped. The rest come out sorted by city (Abidjan,
    // Berlin, Buenos Aires, Zurich), not by id, which would put America first.
    const auto list = makeTimeZoneList({"Etc/GMT+1", "UTC", "SystemV/AST4", "Europe/Berlin", "Africa/Abidjan",
                                        "Europe/Zurich", "America/Argentina/Buenos_Aires"});
    QStringList ids;
    for (const auto& z : list) ids << z.id;
    EXPECT_EQ(ids.join(u' '),
              QStringLiteral("Africa/Abidjan Europe/Berlin America/Argentina/Buenos_Aires Europe/Zurich"));

    // Every entry of the full list has a slash and none is under Etc/. The list is built once,
    // since both calls return the same object.
    const auto& all = timeZoneList();
    ASSERT_GT(all.size(), 100u);
    for (const auto& z : all) {
        ASSERT_TRUE(z.id.contains(u'/')) << z.id.toStdString();
        ASSERT_FALSE(z.id.startsWith(QStringLiteral("Etc/"))) << z.id.toStdString();
    }
    EXPECT_EQ(&all, &timeZoneList());
}

TEST(ZoneList, SearchFormAndTheNamesOfOlderIdentifiers) {
    const struct {
        const char* text;
        const char* form;
    } forms[] = {{"Nouméa", "noumea"}, {"REYKJAVÍK", "reykjavik"}, {"Zürich", "zurich"},
                 {"Port-au-Prince", "port au prince"}, {"Godthåb", "godthab"}, {"São Paulo", "sao paulo"}};
    // `searchForm` lowercases, strips accents (é, í, ü, å, ã) and turns hyphens into spaces.
    for (const auto& f : forms) EXPECT_EQ(searchForm(QString::fromUtf8(f.text)), QString::fromUtf8(f.form)) << f.text;

    // A link lends its city to the zone it leads to, unless it is listed
    // itself (then it is found under its own entry).
    const QHash<QString, QString> links{{QStringLiteral("Asia/Calcutta"), QStringLiteral("Asia/Kolkata")},
                                        {QStringLiteral("US/Eastern"), QStringLiteral("America/New_York")},
                                        {QStringLiteral("Europe/Zagreb"), QStringLiteral("Europe/Belgrade")}};
    // Asia/Calcutta and US/Eastern are not in the list, so their cities join their targets' names.
    // Europe/Zagreb is listed itself, so Belgrade does not gain "zagreb".
    const auto list = makeTimeZoneList({"Asia/Kolkata", "America/New_York", "Europe/Belgrade", "Europe/Zagreb"}, links);
    const auto entry = [&](const char* id) {
        return *std::find_if(list.begin(), list.end(), [&](const TimeZoneInfo& z) { return z.id == QLatin1String(id); });
    };
    EXPECT_TRUE(entry("Asia/Kolkata").names.contains(QStringLiteral("calcutta")));
    EXPECT_TRUE(entry("Asia/Kolkata").searchText.contains(QStringLiteral("calcutta")));
    EXPECT_TRUE(entry("America/New_York").names.contains(QStringLiteral("eastern")));
    EXPECT_FALSE(entry("Europe/Belgrade").names.contains(QStringLiteral("zagreb")));
    EXPECT_TRUE(entry("Europe/Zagreb").names.contains(QStringLiteral("zagreb")));
}

TEST(Swatches, GroupsStepsAndColours) {
    const auto& swatches = paletteSwatches();
    // 72 swatches, from grey step 1 to pink step 8. The last one's hex is checked against
    // `hslToRGB` directly.
    ASSERT_EQ(swatches.size(), 72u);
    EXPECT_EQ(swatches.front().hex, QStringLiteral("#F7F7F7"));
    EXPECT_EQ(swatches.front().name, QStringLiteral("Grau, Stufe 1"));
    EXPECT_EQ(swatches.back().name, QStringLiteral("Pink, Stufe 8"));
    EXPECT_EQ(swatches.back().hex, QString(hslToRGB(330, 0.62, 0.15).hexString()));

    struct Case {
        double h, s, l;
        RGB rgb;
    };
    // Hue is in degrees, with saturation and lightness as fractions. For 240/1/0.25 the blue is
    // 127.5, which rounds up to 128. Saturation 0 gives grey whatever the hue. A hue of -30 gives
    // red, not the (255, 0, 128) that 330 would give.
    const Case cases[] = {{0, 1, 0.5, {255, 0, 0}},
                          {120, 1, 0.5, {0, 255, 0}},
                          {240, 1, 0.25, {0, 0, 128}},
                          {77, 0, 0.5, {128, 128, 128}},
                          {-30, 1, 0.5, {255, 0, 0}}};
    for (const Case& c : cases) EXPECT_EQ(hslToRGB(c.h, c.s, c.l), c.rgb) << c.h;
}

TEST(Weekdays, StartWithTheLocalesFirstDay) {
    const auto german = weekdaySymbols(icu::Locale("de_DE"));
    ASSERT_EQ(german.size(), 7u);
    // Weekday numbers count Sunday as 1 and Monday as 2. The German list starts on Monday and the
    // US list on Sunday.
    EXPECT_EQ(german[0].weekday, 2);
    EXPECT_EQ(german[0].shortName, QStringLiteral("Mo"));
    EXPECT_EQ(german[0].longName, QStringLiteral("Montag"));
    EXPECT_EQ(german[6].weekday, 1);
    EXPECT_EQ(german[6].shortName, QStringLiteral("So"));

    const auto us = weekdaySymbols(icu::Locale("en_US"));
    EXPECT_EQ(us[0].weekday, 1);
    EXPECT_EQ(us[0].shortName, QStringLiteral("Su"));
}

TEST(ClockHelpers, IndexMoveFaceColourAndFormatters) {
    ModelHarness h;
    AppSettings s = ModelHarness::quietSettings();
    ClockEntry second = ClockEntry::makeNew();
    second.timeZoneID = QStringLiteral("Asia/Tokyo");
    second.faceColor = QStringLiteral("#102030");
    s.clocks.push_back(second);
    h.writeSettings(s);
    AppModel& m = h.make();
    const QString first = m.settings().clocks[0].id;

    // An unknown id gives no index, and its face colour is white. The first clock gets the theme's
    // surface colour, and the second its own hex.
    EXPECT_EQ(m.clockIndex(second.id), 1);
    EXPECT_FALSE(m.clockIndex(QStringLiteral("fehlt")).has_value());
    EXPECT_EQ(m.clockFaceColor(second.id), (RGB{0x10, 0x20, 0x30}));
    EXPECT_EQ(m.clockFaceColor(first), m.theme().surface);
    EXPECT_EQ(m.clockFaceColor(QStringLiteral("fehlt")), (RGB{255, 255, 255}));

    // 0.5 of 255 is 127.5, stored as 0x80. An invalid colour leaves the stored value as it was.
    m.pickClockFaceColor(first, QColor::fromRgbF(0.5f, 0.0f, 1.0f));
    EXPECT_EQ(m.settings().clocks[0].faceColor, QStringLiteral("#8000FF"));
    m.pickClockFaceColor(first, QColor());
    EXPECT_EQ(m.settings().clocks[0].faceColor, QStringLiteral("#8000FF"));

    // Moving 0 to 1 swaps the two clocks. Moving 1 to 1 changes nothing, and so does a target past
    // the end (5), so the first clock stays at index 1.
    m.moveClock(0, 1);
    EXPECT_EQ(m.settings().clocks[0].id, second.id);
    m.moveClock(1, 1);
    m.moveClock(0, 5);
    EXPECT_EQ(m.settings().clocks[1].id, first);

    // Formatters are cached per zone, so the same object comes back.
    const ZoneFormatters& tokyo = m.dateText(QTimeZone("Asia/Tokyo"));
    EXPECT_EQ(&tokyo, &m.dateText(QTimeZone("Asia/Tokyo")));
    EXPECT_EQ(tokyo.time.format(m.now()), QStringLiteral("14:59:50"));
    EXPECT_EQ(tokyo.date.format(m.now()), QStringLiteral("Dienstag, 10. März 2026"));
    EXPECT_EQ(tokyo.shortDate.format(m.now()), QStringLiteral("Di., 10. März"));
    EXPECT_EQ(m.weekdayFormatter().format(m.now()), QStringLiteral("Dienstag"));
}

TEST(ClockHelpers, CoordinateTexts) {
    // Decimal comma, at most five decimals, and trailing zeros dropped. -0.000001 rounds to 0 and
    // loses its sign.
    EXPECT_EQ(AppModel::coordinateText(52.52), QStringLiteral("52,52"));
    EXPECT_EQ(AppModel::coordinateText(13.405), QStringLiteral("13,405"));
    EXPECT_EQ(AppModel::coordinateText(-33.0), QStringLiteral("-33"));
    EXPECT_EQ(AppModel::coordinateText(1234.123456), QStringLiteral("1234,12346"));
    EXPECT_EQ(AppModel::coordinateText(-0.000001), QStringLiteral("0"));
}

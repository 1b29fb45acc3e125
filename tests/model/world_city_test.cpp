/*
 * Tests for the tab-separated city records: how one line is parsed into a WorldCity, how whole
 * files are loaded, capped, sorted and de-duplicated, how the shared list is read once, and how
 * zone, population text, equality and hashing behave. Table-driven tests run each row under
 * SCOPED_TRACE so a failure names its row. Several tests write their inputs into a QTemporaryDir,
 * which deletes them when it goes out of scope. Fixture files come from the cities folder below
 * the test data root.
 */
#include <gtest/gtest.h>

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QLocale>
#include <QSet>
#include <QStringList>
#include <QTemporaryDir>
#include <clocale>
#include <cmath>
#include <limits>
#include <optional>
#include <ostream>
#include <thread>

#include "GermanNumericLocale.h"
#include "model/Locale.h"
#include "model/WorldCity.h"
#include "platform/Resources.h"

namespace corvane {

// GoogleTest finds this overload by argument-dependent lookup in the same namespace and uses it to
// print a WorldCity in failure messages; it prints the seven core fields in line order.
void PrintTo(const WorldCity& c, std::ostream* os) {
    *os << '{' << c.name.toStdString() << ", " << c.country.toStdString() << ", " << c.lat << ", " << c.lon
        << ", " << c.tz.toStdString() << ", " << c.population << ", " << c.isCapital << '}';
}

namespace {

// Fixture folder built by string-literal concatenation with the test data root macro, so it is
// known before any test runs.
const QString kFixtures = QStringLiteral(CORVANE_TEST_DATA "/model/fixtures/cities");

// Reports success only when the file opened and the byte count written equals the input size, so a
// short write fails the calling ASSERT.
bool writeFile(const QString& path, const QByteArray& contents) {
    QFile file(path);
    return file.open(QIODevice::WriteOnly) && file.write(contents) == contents.size();
}

// The views produced by split point into line, which must outlive the call; parseLine returns its
// result by value, so nothing refers to line afterwards.
std::optional<WorldCity> parse(const QString& line, QStringView language) {
    const QList<QStringView> fields = QStringView(line).split(u'\t');
    return WorldCity::parseLine(fields, language);
}

// Collects each city's id in list order, so tests can compare both membership and sort order with
// one QStringList.
QStringList names(const std::vector<WorldCity>& cities) {
    QStringList result;
    for (const WorldCity& c : cities) result << c.id();
    return result;
}

// One row of the parse table; an empty expected means the line must be dropped.
struct LineCase {
    const char* what;
    const char* language;
    const char* line;  // tabs written as \t
    std::optional<WorldCity> expected;
};

// Defaults reproduce the plain seven-field Berlin line, so rows differing in one field pass only
// that field.
WorldCity berlin(double lat = 52.52, qint64 population = 3'700'000, bool capital = true) {
    return {QStringLiteral("Berlin"),
            QStringLiteral("Deutschland"),
            lat,
            13.405,
            QStringLiteral("Europe/Berlin"),
            population,
            capital};
}

// Field order in every row: name, country, latitude, longitude, zone, population, capital flag,
// then optional English name, Spanish name and region code. Coordinates and zone are strict and
// drop the line; population is lenient and falls back to 0; the capital flag is true only for
// exactly "1".
TEST(WorldCityParseLine, TableOfLines) {
    // Named empty optional so rows read as "dropped" rather than a bare nullopt.
    const std::optional<WorldCity> dropped;
    const WorldCity sevenFields = berlin();
    const LineCase cases[] = {
        // Field count.
        {"seven fields, German whatever the language", "en",
         "Berlin\tDeutschland\t52.52\t13.405\tEurope/Berlin\t3700000\t1", sevenFields},
        {"six fields", "de", "Berlin\tDeutschland\t52.52\t13.405\tEurope/Berlin\t3700000", dropped},
        {"columns after the tenth are ignored", "de",
         "Berlin\tDeutschland\t52.52\t13.405\tEurope/Berlin\t3700000\t1\t\t\t\tjunk\tmore", sevenFields},
        // Coordinates.
        {"latitude of letters", "de", "Berlin\tDeutschland\tabc\t13.405\tEurope/Berlin\t3700000\t1", dropped},
        {"latitude with a leading blank", "de",
         "Berlin\tDeutschland\t 52.52\t13.405\tEurope/Berlin\t3700000\t1", dropped},
        {"latitude with a trailing blank", "de",
         "Berlin\tDeutschland\t52.52 \t13.405\tEurope/Berlin\t3700000\t1", dropped},
        {"latitude with a decimal comma", "de",
         "Berlin\tDeutschland\t52,52\t13.405\tEurope/Berlin\t3700000\t1", dropped},
        {"empty latitude", "de", "Berlin\tDeutschland\t\t13.405\tEurope/Berlin\t3700000\t1", dropped},
        {"longitude of letters", "de", "Berlin\tDeutschland\t52.52\tost\tEurope/Berlin\t3700000\t1", dropped},
        {"exponent form", "de", "Berlin\tDeutschland\t5.252e1\t13.405\tEurope/Berlin\t3700000\t1",
         sevenFields},
        {"hexadecimal form", "de", "Berlin\tDeutschland\t0x1.8p1\t13.405\tEurope/Berlin\t3700000\t1",
         berlin(3.0)},
        {"no range check", "de", "Berlin\tDeutschland\t95\t13.405\tEurope/Berlin\t3700000\t1", berlin(95)},
        {"nan", "de", "Berlin\tDeutschland\tnan\t13.405\tEurope/Berlin\t3700000\t1", dropped},
        {"infinity", "de", "Berlin\tDeutschland\t52.52\t-inf\tEurope/Berlin\t3700000\t1", dropped},
        {"overflow to infinity", "de", "Berlin\tDeutschland\t1e999\t13.405\tEurope/Berlin\t3700000\t1",
         dropped},
        // Zones.
        {"unknown zone", "de", "Berlin\tDeutschland\t52.52\t13.405\tMars/Olympus\t3700000\t1", dropped},
        {"zone in the wrong case", "de", "Berlin\tDeutschland\t52.52\t13.405\teurope/berlin\t3700000\t1",
         dropped},
        // QTimeZone("") is the system's own zone.
        {"empty zone", "de", "Berlin\tDeutschland\t52.52\t13.405\t\t3700000\t1", dropped},
        // QTimeZone would open these as paths below the zoneinfo folder.
        {"zone outside the zone folder", "de",
         "Berlin\tDeutschland\t52.52\t13.405\t../../../usr/share/zoneinfo/Europe/Berlin\t3700000\t1",
         dropped},
        {"zone with a dot part", "de", "Berlin\tDeutschland\t52.52\t13.405\t./Europe/Berlin\t3700000\t1",
         dropped},
        {"zone link kept as written", "de", "Kiew\tUkraine\t50.45\t30.52\tEurope/Kiev\t2900000\t1",
         WorldCity{"Kiew", "Ukraine", 50.45, 30.52, "Europe/Kiev", 2'900'000, true}},
        // Population.
        {"empty population", "de", "Berlin\tDeutschland\t52.52\t13.405\tEurope/Berlin\t\t1",
         berlin(52.52, 0)},
        {"decimal population", "de", "Berlin\tDeutschland\t52.52\t13.405\tEurope/Berlin\t3.7\t1",
         berlin(52.52, 0)},
        {"population in words", "de", "Berlin\tDeutschland\t52.52\t13.405\tEurope/Berlin\tviele\t1",
         berlin(52.52, 0)},
        {"grouped population", "de", "Berlin\tDeutschland\t52.52\t13.405\tEurope/Berlin\t3 700 000\t1",
         berlin(52.52, 0)},
        {"plus sign", "de", "Berlin\tDeutschland\t52.52\t13.405\tEurope/Berlin\t+1200\t1",
         berlin(52.52, 1200)},
        {"minus sign", "de", "Berlin\tDeutschland\t52.52\t13.405\tEurope/Berlin\t-5\t1", berlin(52.52, -5)},
        {"two signs", "de", "Berlin\tDeutschland\t52.52\t13.405\tEurope/Berlin\t+-5\t1", berlin(52.52, 0)},
        {"sign alone", "de", "Berlin\tDeutschland\t52.52\t13.405\tEurope/Berlin\t+\t1", berlin(52.52, 0)},
        {"largest population", "de",
         "Berlin\tDeutschland\t52.52\t13.405\tEurope/Berlin\t9223372036854775807\t1",
         berlin(52.52, std::numeric_limits<qint64>::max())},
        {"smallest population", "de",
         "Berlin\tDeutschland\t52.52\t13.405\tEurope/Berlin\t-9223372036854775808\t1",
         berlin(52.52, std::numeric_limits<qint64>::min())},
        {"population out of range", "de",
         "Berlin\tDeutschland\t52.52\t13.405\tEurope/Berlin\t9223372036854775808\t1", berlin(52.52, 0)},
        // Capital flag.
        {"capital with a blank behind", "de",
         "Berlin\tDeutschland\t52.52\t13.405\tEurope/Berlin\t3700000\t1 ", berlin(52.52, 3'700'000, false)},
        {"capital as 01", "de", "Berlin\tDeutschland\t52.52\t13.405\tEurope/Berlin\t3700000\t01",
         berlin(52.52, 3'700'000, false)},
        // Names and countries by language.
        {"English name", "en", "München\tDeutschland\t48.137\t11.575\tEurope/Berlin\t0\t0\tMunich",
         WorldCity{"Munich", "Deutschland", 48.137, 11.575, "Europe/Berlin", 0, false}},
        {"empty English name", "en", "München\tDeutschland\t48.137\t11.575\tEurope/Berlin\t0\t0\t\tMúnich",
         WorldCity{"München", "Deutschland", 48.137, 11.575, "Europe/Berlin", 0, false}},
        {"Spanish with eight fields", "es",
         "München\tDeutschland\t48.137\t11.575\tEurope/Berlin\t0\t0\tMunich",
         WorldCity{"München", "Deutschland", 48.137, 11.575, "Europe/Berlin", 0, false}},
        {"Spanish name", "es", "München\tDeutschland\t48.137\t11.575\tEurope/Berlin\t0\t0\tMunich\tMúnich",
         WorldCity{"Múnich", "Deutschland", 48.137, 11.575, "Europe/Berlin", 0, false}},
        {"English region name", "en",
         "München\tDeutschland\t48.137\t11.575\tEurope/Berlin\t0\t0\tMunich\tMúnich\tDE",
         WorldCity{"Munich", "Germany", 48.137, 11.575, "Europe/Berlin", 0, false}},
        {"region unknown to the locale", "en",
         "München\tDeutschland\t48.137\t11.575\tEurope/Berlin\t0\t0\tMunich\tMúnich\tQQ",
         WorldCity{"Munich", "Deutschland", 48.137, 11.575, "Europe/Berlin", 0, false}},
        {"German ignores the region", "de",
         "München\tDeutschland\t48.137\t11.575\tEurope/Berlin\t0\t0\tMunich\tMúnich\tUS",
         WorldCity{"München", "Deutschland", 48.137, 11.575, "Europe/Berlin", 0, false}},
        // An empty name would match every unnamed clock of its zone.
        {"empty name", "de", "\tDeutschland\t52.52\t13.405\tEurope/Berlin\t3700000\t1", dropped},
        {"empty name, English one given", "en",
         "\tDeutschland\t52.52\t13.405\tEurope/Berlin\t3700000\t1\tBerlin",
         WorldCity{"Berlin", "Deutschland", 52.52, 13.405, "Europe/Berlin", 3'700'000, true}},
        {"blanks are not trimmed", "de", " Berlin \tDeutschland\t52.52\t13.405\tEurope/Berlin\t3700000\t1",
         WorldCity{" Berlin ", "Deutschland", 52.52, 13.405, "Europe/Berlin", 3'700'000, true}},
    };
    // Every row runs even after one fails, because EXPECT_EQ does not return.
    for (const LineCase& c : cases) {
        SCOPED_TRACE(c.what);
        // The language is Latin-1 while the line is UTF-8, so rows holding "ü" or "ó" reach the
        // parser as proper characters.
        EXPECT_EQ(parse(QString::fromUtf8(c.line), QString::fromLatin1(c.language)), c.expected);
    }
}

// Qt sets LC_NUMERIC from the environment, and a German one makes a plain
// strtod want decimal commas.
TEST(WorldCityParseLine, IgnoresAGermanNumericLocale) {
    // Both results are parsed while the guard is alive and compared only after its block ends.
    std::optional<WorldCity> point, comma;
    {
        test::GermanNumericLocale german;
        // Without an active German numeric locale this test would prove nothing, so it stops
        // instead of passing.
        ASSERT_TRUE(german.active()) << "no German numeric locale could be set";
        point = parse(QStringLiteral("Berlin\tDeutschland\t52.52\t13.405\tEurope/Berlin\t3700000\t1"), u"de");
        comma = parse(QStringLiteral("Berlin\tDeutschland\t52,52\t13.405\tEurope/Berlin\t3700000\t1"), u"de");
    }
    EXPECT_EQ(point, berlin());
    EXPECT_EQ(comma, std::nullopt);
}

// Same check with Qt's default QLocale set to German; the parser must not take its decimal
// separator from it.
TEST(WorldCityParseLine, IgnoresAGermanDefaultQLocale) {
    // A default-constructed QLocale is a copy of the current default, kept so it can be put back.
    const QLocale previous;
    QLocale::setDefault(QLocale(QLocale::German, QLocale::Germany));
    const auto point =
        parse(QStringLiteral("Berlin\tDeutschland\t52.52\t13.405\tEurope/Berlin\t3700000\t1"), u"de");
    const auto comma =
        parse(QStringLiteral("Berlin\tDeutschland\t52,52\t13.405\tEurope/Berlin\t3700000\t1"), u"de");
    // Restored before the checks so later tests see the previous default.
    QLocale::setDefault(previous);
    EXPECT_EQ(point, berlin());
    EXPECT_EQ(comma, std::nullopt);
}

// The English name is kept beside the display name in every language, and
// two records that differ only there are still the same city.
TEST(WorldCityParseLine, KeepsTheEnglishNameOutsideTheIdentity) {
    // Eight fields in German: the display name stays the German one, while the English name is
    // still stored.
    const auto kolkata =
        parse(QStringLiteral("Kalkutta\tIndien\t22.5\t88.3\tAsia/Kolkata\t4600000\t0\tKolkata\tCalcuta"), u"de");
    ASSERT_TRUE(kolkata);
    EXPECT_EQ(kolkata->name, "Kalkutta");
    EXPECT_EQ(kolkata->englishName, "Kolkata");
    const auto seven = parse(QStringLiteral("Kalkutta\tIndien\t22.5\t88.3\tAsia/Kolkata\t4600000\t0"), u"de");
    ASSERT_TRUE(seven);
    EXPECT_TRUE(seven->englishName.isEmpty());
    // Equality and hashing ignore englishName; a seven-field record with none matches the
    // eight-field one.
    EXPECT_EQ(*seven, *kolkata);
    EXPECT_EQ(qHash(*seven), qHash(*kolkata));
}

// loadAll sorts by ascending population, keeping file order among equals, and keeps only the first
// record for each id.
TEST(WorldCityLoad, SortsByPopulationAndDropsBadAndDuplicateLines) {
    const std::vector<WorldCity> cities = WorldCity::loadAll(kFixtures + "/cities.tsv", u"de");
    // Dropped: six fields, an empty name, a second "Berlin|Deutschland" (its
    // population of 10 would put it first), an unknown zone. Hamburg and
    // München have equal populations and keep their file order.
    EXPECT_EQ(names(cities), (QStringList{"Zwergdorf|Österreich", "Kleinstadt|Deutschland", "Berlin|USA",
                                          "Hamburg|Deutschland", "München|Deutschland", "Kiew|Ukraine",
                                          "Berlin|Deutschland"}));
    // Largest population comes last, and that record is the first Berlin line, not the later
    // duplicate.
    EXPECT_EQ(cities.back(), berlin());

    // Returns pointers into the given vector in descending population; equal populations keep
    // their order (Hamburg before München here too).
    const std::vector<const WorldCity*> order = WorldCity::mostPopulousFirst(cities);
    QStringList descending;
    for (const WorldCity* c : order) descending << c->id();
    EXPECT_EQ(descending,
              (QStringList{"Berlin|Deutschland", "Kiew|Ukraine", "Hamburg|Deutschland", "München|Deutschland",
                           "Berlin|USA", "Kleinstadt|Deutschland", "Zwergdorf|Österreich"}));
    // The vector must outlive order and not be resized, or these pointers dangle.
    EXPECT_EQ(order.front(), &cities.back());  // points into the list, no copies
}

// The capital flag is the last field, so an unstripped CR would make Wien's "1" a non-capital, as
// the "capital with a blank behind" row shows.
TEST(WorldCityLoad, ToleratesCarriageReturnLineEnds) {
    const std::vector<WorldCity> cities = WorldCity::loadAll(kFixtures + "/crlf.tsv", u"en");
    ASSERT_EQ(cities.size(), 2u);
    // Sorted ascending by population, so Graz (290000) comes before Wien (1900000).
    EXPECT_EQ(cities[0], (WorldCity{"Graz", "Austria", 47.07, 15.44, "Europe/Vienna", 290'000, false}));
    EXPECT_EQ(cities[1], (WorldCity{"Wien", "Österreich", 48.2, 16.37, "Europe/Vienna", 1'900'000, true}));
}

// Every failure returns an empty list and reports its cause through the optional state pointer.
TEST(WorldCityLoad, UnreadableFilesGiveAnEmptyList) {
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());

    QByteArray binary(64 * 1024, '\0');
    // Fills the buffer with a fixed, repeatable byte pattern that loadAll must report as
    // unreadable.
    for (int i = 0; i < binary.size(); ++i) binary[i] = char((i * 7919 + 13) & 0xff);
    QByteArray huge;
    {
        const QByteArray line = "Wien\tÖsterreich\t48.2\t16.37\tEurope/Vienna\t1900000\t1\n";
        // Only just over the cap: every line of it would be a good city.
        huge.reserve(WorldCity::kMaxFileBytes + line.size());
        while (huge.size() <= WorldCity::kMaxFileBytes) huge += line;
    }
    // Rows with contents are written first; the others are used as given, apart from the link made
    // below.
    const struct {
        const char* what;
        QString path;
        QByteArray contents;  // written first when not empty
    } cases[] = {
        {"missing file", dir.filePath("missing.tsv"), {}},
        {"a folder", dir.path(), {}},
        {"its only line in Latin-1", kFixtures + "/latin1.tsv", {}},
        {"binary", dir.filePath("binary.tsv"), binary},
        {"far too large", dir.filePath("huge.tsv"), huge},
        {"a link that leads nowhere", dir.filePath("dangling-missing.tsv"), {}},
    };
    // Creates a symlink pointing at a file that does not exist; it ends in "missing.tsv", so it
    // must report missing, like a missing file.
    ASSERT_TRUE(QFile::link(dir.filePath("gibt-es-nicht.tsv"), dir.filePath("dangling-missing.tsv")));
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        if (!c.contents.isEmpty()) {
            ASSERT_TRUE(writeFile(c.path, c.contents));
        }
        // State starts as ok, so every row proves loadAll wrote its failure state.
        ResourceState state = ResourceState::ok;
        EXPECT_TRUE(WorldCity::loadAll(c.path, u"de", &state).empty());
        // Only paths ending in "missing.tsv" or "huge.tsv" expect a specific state; the folder,
        // the Latin-1 file and the binary file all expect unreadable.
        const ResourceState expected = c.path.endsWith("missing.tsv") ? ResourceState::missing
                                       : c.path.endsWith("huge.tsv")  ? ResourceState::tooLarge
                                                                      : ResourceState::unreadable;
        EXPECT_EQ(state, expected);
    }
}

// Invalid UTF-8 costs only the line it appears in; the file still loads and reports ok.
TEST(WorldCityLoad, ADamagedLineCostsThatCityOnly) {
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QByteArray wien = "Wien\tÖsterreich\t48.2\t16.37\tEurope/Vienna\t1900000\t1\n";
    const QByteArray graz = "Graz\tÖsterreich\t47.07\t15.44\tEurope/Vienna\t290000\t0\n";
    const struct {
        const char* what;
        QString path;
        QByteArray contents;  // written first when not empty
        QStringList expected;
    } cases[] = {
        // A good line, then one cut in the middle of its "Ö".
        {"cut in the middle of a character", kFixtures + "/truncated.tsv", {}, {"Wien|Osterreich"}},
        {"one stray byte", dir.filePath("stray.tsv"), graz + "Linz\t\xd6sterreich\t48.3\t14.29\tEurope/Vienna\t200000\t0\n" + wien,
         {"Graz|Österreich", "Wien|Österreich"}},
        {"a lone continuation byte", dir.filePath("lone.tsv"), wien + "\x80\n" + graz, {"Graz|Österreich", "Wien|Österreich"}},
    };
    // Contents written only for the two temporary files; the truncated case reads its fixture.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        if (!c.contents.isEmpty()) {
            ASSERT_TRUE(writeFile(c.path, c.contents));
        }
        // State starts as missing, so the ok check shows loadAll set it on success.
        ResourceState state = ResourceState::missing;
        EXPECT_EQ(names(WorldCity::loadAll(c.path, u"de", &state)), c.expected);
        EXPECT_EQ(state, ResourceState::ok);
    }
}

// With kMaxLines + 5 lines, populations rising with the index, the ascending sort keeps file
// order, so the last entry shows which lines were kept.
TEST(WorldCityLoad, ReadsNoMoreThanItsLineCap) {
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    QByteArray text;
    for (qsizetype i = 0; i < WorldCity::kMaxLines + 5; ++i)
        text += "S" + QByteArray::number(i) + "\tX\t1\t2\tUTC\t" + QByteArray::number(i) + "\t0\n";
    // Keeps the byte cap out of the way so only the line cap can stop reading.
    ASSERT_LE(text.size(), WorldCity::kMaxFileBytes);
    QFile file(dir.filePath("many.tsv"));
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(text);
    file.close();
    const std::vector<WorldCity> cities = WorldCity::loadAll(file.fileName(), u"de");
    // Exactly kMaxLines cities; the last being S(kMaxLines - 1) shows the first lines are kept and
    // the five extra ones are not read.
    ASSERT_EQ(qsizetype(cities.size()), WorldCity::kMaxLines);
    EXPECT_EQ(cities.back().name, "S" + QString::number(WorldCity::kMaxLines - 1));
}

// Text is valid UTF-8, yet every line but the last must be dropped without harming the rest.
TEST(WorldCityLoad, SurvivesHostileLinesInValidText) {
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    QByteArray text;
    text += QByteArray(500'000, '\t') + '\n';                              // half a million fields
    text += "Lang" + QByteArray(100'000, 'x') + "\tX\t1\t2\tUTC\t3\t0\n";  // an absurd name
    // sizeof includes the literal's final NUL, hence the minus one; the embedded NULs stay in the
    // bytes.
    static const char withNul[] = "Null\0\tX\t1\0\t2\tUTC\t3\t0\n";
    text += QByteArray(withNul, sizeof withNul - 1);                     // NUL inside a number
    // The last line has no line feed and must still be read.
    text += "Wien\tÖsterreich\t48.2\t16.37\tEurope/Vienna\t1900000\t1";  // no final line feed
    QFile file(dir.filePath("hostile.tsv"));
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(text);
    file.close();
    const std::vector<WorldCity> cities = WorldCity::loadAll(file.fileName(), u"de");
    EXPECT_EQ(names(cities), QStringList{"Wien|Österreich"});
}

// Points the resource lookup at the fixtures, then checks from four threads that all() yields one
// shared vector.
TEST(WorldCityAll, ReadsTheResourceFolderOnceFromAnyThread) {
    qputenv("CORVANE_RESOURCE_DIR", kFixtures.toUtf8());
    EXPECT_EQ(resourcePath("cities.tsv"), kFixtures + "/cities.tsv");

    const std::vector<WorldCity>* seen[4] = {};
    std::vector<std::thread> threads;
    // Each thread writes only its own slot, and join makes those writes visible before they are
    // read.
    for (auto& slot : seen) threads.emplace_back([&slot] { slot = &WorldCity::all(); });
    for (std::thread& t : threads) t.join();
    // Equal addresses mean one list built once, not one per thread.
    for (const auto* list : seen) EXPECT_EQ(list, seen[0]);
    EXPECT_EQ(WorldCity::all().size(), 7u);

    // Never reloaded: the list stays what the first read found.
    qputenv("CORVANE_RESOURCE_DIR", QByteArray("/nonexistent"));
    // The folder now points nowhere, yet all() still returns the seven cities read first.
    EXPECT_EQ(WorldCity::all().size(), 7u);
    ASSERT_EQ(WorldCity::allMostPopulousFirst().size(), 7u);
    // The most populous city is the last entry of the ascending list, and the pointer points into
    // that same vector.
    EXPECT_EQ(WorldCity::allMostPopulousFirst().front(), &WorldCity::all().back());
    // Unset so later tests use the default resource lookup.
    qunsetenv("CORVANE_RESOURCE_DIR");
}

// Without the environment variable, resourcePath is expected to resolve to the resources folder
// next to the test data root.
TEST(WorldCityAll, ResourceFolderFallsBackToTheSourceTree) {
    qunsetenv("CORVANE_RESOURCE_DIR");
    // The test program does not live below an installed share/corvane.
    EXPECT_EQ(QDir::cleanPath(resourcePath("cities.tsv")),
              QDir::cleanPath(CORVANE_TEST_DATA "/../resources/cities.tsv"));
}

// An unknown or empty zone falls back to a fixed offset of longitude / 15 hours, rounded half away
// from zero and clamped. Examples: -74 / 15 = -4.93 gives -5 h; 7.5 gives 0.5, so 1 h; 7.49 gives
// 0 h; 400 gives 26.67, clamped to 14 h; NaN gives 0.
TEST(WorldCity, TimeZoneFallsBackToWholeHoursOfLongitude) {
    // A fixed UTC instant, so the expected offsets stay the same wherever the test runs.
    const QDateTime when = QDateTime::fromSecsSinceEpoch(1'700'000'000, QTimeZone::utc());
    const struct {
        const char* tz;
        double lon;
        int offsetSeconds;
    } cases[] = {
        {"Europe/Berlin", -74.0, 3600},  // the zone wins over the longitude
        {"Mars/Olympus", -74.0, -5 * 3600},
        {"", -74.0, -5 * 3600},
        {"Mars/Olympus", 7.5, 3600},
        {"Mars/Olympus", -7.5, -3600},
        {"Mars/Olympus", 7.49, 0},
        {"Mars/Olympus", 180.0, 12 * 3600},
        // Records built elsewhere may carry nonsense; the zone stays usable.
        {"Mars/Olympus", 400.0, 14 * 3600},
        {"Mars/Olympus", std::nan(""), 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.tz) + " " + std::to_string(c.lon));
        const WorldCity city{"X", "Y", 0, c.lon, c.tz, 0, false};
        const QTimeZone zone = city.timeZone();
        // Even nonsense longitudes must give a valid zone, checked before its offset is read.
        ASSERT_TRUE(zone.isValid());
        EXPECT_EQ(zone.offsetFromUtc(when), c.offsetSeconds);
    }
    // A valid zone id is returned as written.
    EXPECT_EQ(berlin().timeZone().id(), QByteArray("Europe/Berlin"));
}

// Runs only where the app locale groups with "." and uses "," for decimals. Zero and negative give
// empty text, values below a million are grouped in full, and from a million on it shows millions
// with one decimal (3700000 becomes "3,7 Mio.").
TEST(WorldCity, PopulationText) {
    const QLocale locale = appQLocale();
    if (locale.groupSeparator() != u"." || locale.decimalPoint() != u",")
        GTEST_SKIP() << "the environment selects a region with other separators";
    const struct {
        qint64 population;
        const char* text;
    } cases[] = {
        {0, ""},
        {-5, ""},
        {1, "1 Einwohner"},
        {999'999, "999.999 Einwohner"},
        {1'000'000, "1,0 Mio. Einwohner"},
        {3'700'000, "3,7 Mio. Einwohner"},
        {12'000'000, "12,0 Mio. Einwohner"},
    };
    for (const auto& c : cases) {
        // Starting from one fixed record, only population changes, so it alone drives the text.
        WorldCity city = berlin();
        city.population = c.population;
        EXPECT_EQ(city.populationText(), QString::fromUtf8(c.text)) << c.population;
    }
}

// Positive and negative zero latitude must compare equal and hash alike, so a QSet does not hold
// them twice.
TEST(WorldCity, EqualityAndHashCoverEveryField) {
    const WorldCity a = berlin();
    WorldCity zero = a;
    zero.lat = 0.0;
    WorldCity negativeZero = a;
    negativeZero.lat = -0.0;
    EXPECT_EQ(zero, negativeZero);
    EXPECT_EQ(qHash(zero), qHash(negativeZero));

    // The set starts with the original record, and each insert changes exactly one field.
    QSet<WorldCity> variants{a};
    WorldCity v = a;
    v.name = "Berlín";
    variants.insert(v);
    v = a;
    v.country = "Germany";
    variants.insert(v);
    v = a;
    v.lat += 1;
    variants.insert(v);
    v = a;
    v.lon += 1;
    variants.insert(v);
    v = a;
    v.tz = "Europe/Kiev";
    variants.insert(v);
    v = a;
    v.population += 1;
    variants.insert(v);
    v = a;
    v.isCapital = false;
    variants.insert(v);
    // Eight entries, the original plus seven one-field changes, show that equality and hash both
    // depend on every one of those fields.
    EXPECT_EQ(variants.size(), 8);
    // The id joins name and country with "|", the form names() and the load tests compare.
    EXPECT_EQ(a.id(), QStringLiteral("Berlin|Deutschland"));
}

}  // namespace
}  // namespace corvane

#include <gtest/gtest.h>

#include "platform/TimeZones.h"

#include <QDate>
#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>

#include <sys/stat.h>

#include <atomic>
#include <ctime>
#include <functional>
#include <iostream>
#include <optional>
#include <ostream>
#include <string>
#include <vector>

using namespace corvane;

namespace {

qint64 isoMSecs(const char* text) {
    const QDateTime t = QDateTime::fromString(QString::fromLatin1(text), Qt::ISODate);
    EXPECT_TRUE(t.isValid()) << text;
    return t.toMSecsSinceEpoch();
}

QString isoIn(const char* zone, qint64 msecs) {
    return QDateTime::fromMSecsSinceEpoch(msecs, QTimeZone(zone)).toString(Qt::ISODateWithMs);
}

}  // namespace

TEST(CivilCalendar, AgreesWithQDateOverFourCenturies) {
    // Leap rules (1900 no, 2000 yes), month lengths and negative day numbers.
    for (qint64 jd = QDate(1800, 1, 1).toJulianDay(); jd <= QDate(2200, 12, 31).toJulianDay(); jd += 1) {
        const QDate q = QDate::fromJulianDay(jd);
        const qint64 days = jd - QDate(1970, 1, 1).toJulianDay();
        const CivilDate c = civilFromDays(days);
        ASSERT_EQ(c, (CivilDate{q.year(), q.month(), q.day()})) << q.toString(Qt::ISODate).toStdString();
        ASSERT_EQ(daysFromCivil(c), days);
        ASSERT_EQ(weekdayOfDays(days), q.dayOfWeek() % 7 + 1);  // 1 = Sunday
        ASSERT_EQ(dayOfYear(c), q.dayOfYear());
    }
}

struct ResolveCase {
    const char* what;
    const char* zone;
    CivilDate date;
    int hour;
    int minute;
    const char* expected;  // the instant, with the offset the clock shows then
};

void PrintTo(const ResolveCase& c, std::ostream* os) {
    *os << c.zone << ": " << c.what;
}

class ResolveWallTime : public testing::TestWithParam<ResolveCase> {};

TEST_P(ResolveWallTime, FindsTheInstantTheWallClockShows) {
    const ResolveCase& c = GetParam();
    const QTimeZone zone(c.zone);
    ASSERT_TRUE(zone.isValid()) << c.zone;
    const qint64 got = resolveWallTime(zone, daysFromCivil(c.date), c.hour, c.minute);
    EXPECT_EQ(got, isoMSecs(c.expected)) << c.what << ": got " << isoIn(c.zone, got).toStdString();
}

INSTANTIATE_TEST_SUITE_P(
    Zones, ResolveWallTime,
    testing::Values(
        ResolveCase{"ordinary winter day", "Europe/Berlin", {2026, 1, 15}, 7, 0, "2026-01-15T07:00:00+01:00"},
        ResolveCase{"ordinary summer day", "Europe/Berlin", {2026, 6, 21}, 7, 0, "2026-06-21T07:00:00+02:00"},
        // Clocks jump from 02:00 to 03:00: the first instant after the gap,
        // not 03:30 (shifted by the gap's length).
        ResolveCase{"spring gap", "Europe/Berlin", {2026, 3, 29}, 2, 30, "2026-03-29T03:00:00+02:00"},
        ResolveCase{"start of the gap", "Europe/Berlin", {2026, 3, 29}, 2, 0, "2026-03-29T03:00:00+02:00"},
        ResolveCase{"right after the gap", "Europe/Berlin", {2026, 3, 29}, 3, 0, "2026-03-29T03:00:00+02:00"},
        ResolveCase{"before the gap", "Europe/Berlin", {2026, 3, 29}, 1, 59, "2026-03-29T01:59:00+01:00"},
        // 02:00...02:59 happen twice: the first (summer-time) occurrence.
        ResolveCase{"autumn repeat", "Europe/Berlin", {2026, 10, 25}, 2, 30, "2026-10-25T02:30:00+02:00"},
        ResolveCase{"after the repeat", "Europe/Berlin", {2026, 10, 25}, 3, 0, "2026-10-25T03:00:00+01:00"},
        // A half-hour gap (02:00 -> 02:30).
        ResolveCase{"half-hour gap", "Australia/Lord_Howe", {2026, 10, 4}, 2, 15, "2026-10-04T02:30:00+11:00"},
        // Southern hemisphere: the clocks go back in April.
        ResolveCase{"southern repeat", "America/Santiago", {2026, 4, 4}, 23, 30, "2026-04-04T23:30:00-03:00"},
        // Rules changed after the ICU data we ship with: the system database
        // must win (Mexico dropped summer time in 2022, Almaty moved to +5
        // in 2024).
        ResolveCase{"Mexico without summer time", "America/Mexico_City", {2023, 6, 15}, 7, 0,
                    "2023-06-15T07:00:00-06:00"},
        ResolveCase{"Almaty on +5", "Asia/Almaty", {2025, 1, 10}, 7, 0, "2025-01-10T07:00:00+05:00"},
        // A whole day skipped when Samoa crossed the date line.
        ResolveCase{"skipped day", "Pacific/Apia", {2011, 12, 30}, 7, 0, "2011-12-31T00:00:00+14:00"},
        ResolveCase{"midnight carries over", "UTC", {2026, 2, 28}, 24, 0, "2026-03-01T00:00:00Z"}));

TEST(ToLocal, SplitsAnInstantIntoDayAndTimeOfDay) {
    const QTimeZone berlin("Europe/Berlin");
    const LocalTime t = toLocal(berlin, isoMSecs("2026-03-29T01:59:59.250+01:00"));
    EXPECT_EQ(t.date(), (CivilDate{2026, 3, 29}));
    EXPECT_EQ(t.hour(), 1);
    EXPECT_EQ(t.minute(), 59);
    EXPECT_EQ(t.second(), 59);
    EXPECT_EQ(t.msec(), 250);
    EXPECT_EQ(t.offsetSecs, 3600);
    EXPECT_EQ(t.weekday(), 1);  // Sunday

    // Before 1970 the day number is negative and must still floor.
    const LocalTime old = toLocal(QTimeZone("UTC"), isoMSecs("1969-12-31T23:00:00Z"));
    EXPECT_EQ(old.days, -1);
    EXPECT_EQ(old.hour(), 23);
}

TEST(TimeZoneProviders, FixedOneIsSwitchableAndSystemOneIsAlwaysValid) {
    FixedTimeZoneProvider fixed("Asia/Tokyo");
    EXPECT_EQ(fixed.current().id(), QByteArray("Asia/Tokyo"));
    fixed.setZone(QTimeZone("Europe/Berlin"));
    EXPECT_EQ(fixed.current().id(), QByteArray("Europe/Berlin"));
    EXPECT_TRUE(SystemTimeZoneProvider::instance().current().isValid());
}

TEST(TimeZoneProviders, SystemOneSeesAZoneChangeWhileRunning) {
    const QByteArray saved = qgetenv("TZ");
    const bool hadTz = qEnvironmentVariableIsSet("TZ");
    const SystemTimeZoneProvider& system = SystemTimeZoneProvider::instance();
    qputenv("TZ", "Asia/Tokyo");
    const QByteArray first = system.current().id();
    qputenv("TZ", "America/Mexico_City");
    const QByteArray second = system.current().id();
    if (hadTz) {
        qputenv("TZ", saved);
    } else {
        qunsetenv("TZ");
    }
    EXPECT_EQ(first, QByteArray("Asia/Tokyo"));
    EXPECT_EQ(second, QByteArray("America/Mexico_City"));
}

TEST(ZoneIdentifiers, OnlyPlainNamesReachTheZoneDatabase) {
    const struct {
        const char* id;
        bool plain;
    } cases[] = {
        {"Europe/Berlin", true},        {"America/Argentina/Buenos_Aires", true}, {"Etc/GMT+5", true},
        {"UTC", true},                  {"", false},                              {"../etc/passwd", false},
        {"Europe/../../tmp/x", false},  {"./Europe/Berlin", false},               {"/etc/localtime", false},
        {"Europe//Berlin", false},      {"Europe/Berlin/", false},                {"Europe/Be rlin", false},
        {"Europe/Berl\u00efn", false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.id);
        EXPECT_EQ(isPlainZoneIdentifier(QString::fromUtf8(c.id)), c.plain);
    }
    EXPECT_TRUE(zoneForIdentifier(u"Europe/Berlin").isValid());
    EXPECT_FALSE(zoneForIdentifier(u"Mars/Olympus").isValid());
    // Without the guard this names a real zone file through a detour.
    EXPECT_FALSE(zoneForIdentifier(u"Asia/../Europe/Berlin").isValid());
}

TEST(ZoneLinks, ChainsEndAtAZoneAndBrokenLinesAreLeftOut) {
    const QHash<QString, QString> links = zoneLinksFromZi(
        "# version 2099z\n"
        "Z Asia/Kolkata 5:53:28 - LMT 1854 Jun 28\n"
        "L Asia/Kolkata Asia/Calcutta\n"
        "L Asia/Calcutta Old/Calcutta\n"  // a link to a link
        "L A/Loop B/Loop\n"
        "L B/Loop A/Loop\n"
        "L ../etc Evil/Link\n"
        "L Lonely\n"
        "R Rule line that is no link\n");
    EXPECT_EQ(links.value(QStringLiteral("Asia/Calcutta")), QStringLiteral("Asia/Kolkata"));
    EXPECT_EQ(links.value(QStringLiteral("Old/Calcutta")), QStringLiteral("Asia/Kolkata"));
    EXPECT_FALSE(links.contains(QStringLiteral("A/Loop")));
    EXPECT_FALSE(links.contains(QStringLiteral("B/Loop")));
    EXPECT_FALSE(links.contains(QStringLiteral("Evil/Link")));
    EXPECT_EQ(links.size(), 2);
}

TEST(ZoneLinks, TheSystemDatabaseResolvesOldNames) {
    const struct {
        const char* id;
        const char* canonical;
    } cases[] = {
        {"Asia/Calcutta", "Asia/Kolkata"},   {"Europe/Kiev", "Europe/Kyiv"},
        {"Asia/Saigon", "Asia/Ho_Chi_Minh"}, {"America/Buenos_Aires", "America/Argentina/Buenos_Aires"},
        {"Europe/Bratislava", "Europe/Prague"}, {"UTC", "Etc/UTC"},
        {"Asia/Kolkata", "Asia/Kolkata"},    {"Mars/Olympus", "Mars/Olympus"}, {"", ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.id);
        EXPECT_EQ(canonicalZoneID(QString::fromLatin1(c.id)), QString::fromLatin1(c.canonical));
    }
}

namespace {

const QString kDatabase = QStringLiteral("/usr/share/zoneinfo");

QByteArray databaseBytes(const char* zone) {
    QFile file(kDatabase + u'/' + QLatin1String(zone));
    EXPECT_TRUE(file.open(QIODevice::ReadOnly)) << zone;
    return file.readAll();
}

// A zone file whose rule at the end reads `rule` instead.
QByteArray withRule(QByteArray bytes, const QByteArray& rule) {
    const qsizetype start = bytes.lastIndexOf('\n', bytes.size() - 2);
    return bytes.left(start + 1) + rule + '\n';
}

// A zone file that is in no database: one change of offset moved by a second.
QByteArray altered(QByteArray bytes) {
    bytes[60] = char(bytes[60] ^ 1);
    return bytes;
}

// A system's zone files in a folder of their own: a database of three zones
// (one of them also under a link and in "posix"), /etc/localtime and
// /etc/timezone as each case sets them up.
struct ZoneFolders {
    QTemporaryDir dir;
    SystemZoneFiles files;

    ZoneFolders() {
        files.localtime = dir.filePath(QStringLiteral("etc/localtime"));
        files.timezone = dir.filePath(QStringLiteral("etc/timezone"));
        files.zoneinfo = dir.filePath(QStringLiteral("zoneinfo"));
        QDir(dir.path()).mkpath(QStringLiteral("etc"));
        for (const char* zone : {"Asia/Tokyo", "Europe/Berlin", "America/New_York"}) {
            write(files.zoneinfo + u'/' + QLatin1String(zone), databaseBytes(zone));
            write(files.zoneinfo + QStringLiteral("/posix/") + QLatin1String(zone), databaseBytes(zone));
        }
        QFile::link(QStringLiteral("Asia/Tokyo"), files.zoneinfo + QStringLiteral("/Japan"));
    }
    static void write(const QString& path, const QByteArray& bytes) {
        QDir().mkpath(QFileInfo(path).path());
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate)) << path.toStdString();
        ASSERT_EQ(file.write(bytes), bytes.size());
    }
    // A new file renamed over /etc/localtime, as the system's tools put one.
    void copy(const QByteArray& bytes) {
        write(files.localtime + QStringLiteral(".new"), bytes);
        ASSERT_EQ(::rename(QFile::encodeName(files.localtime + QStringLiteral(".new")).constData(),
                           QFile::encodeName(files.localtime).constData()),
                  0);
    }
    void link(const QString& target) { ASSERT_TRUE(QFile::link(target, files.localtime)); }
    void named(const char* zone) { write(files.timezone, QByteArray(zone) + '\n'); }
};

}  // namespace

namespace {

constexpr std::int64_t kDay = 86'400;
const std::int64_t kMarch2026 = QDateTime(QDate(2026, 3, 1), QTime(12, 0), Qt::UTC).toSecsSinceEpoch();

// The first instant of [from, to) (every 6 hours, and each side of every
// change the zone lists) where `zone` differs from the C library under this
// process's TZ, as text; empty when they agree.
std::string differenceFromCLibrary(const QTimeZone& zone, std::int64_t from, std::int64_t to) {
    ::tzset();
    std::vector<std::int64_t> at;
    for (std::int64_t t = from; t < to; t += 6 * 3600) at.push_back(t);
    for (const QTimeZone::OffsetData& change : zone.transitions(QDateTime::fromSecsSinceEpoch(from, Qt::UTC),
                                                                QDateTime::fromSecsSinceEpoch(to, Qt::UTC)))
        at.insert(at.end(), {change.atUtc.toSecsSinceEpoch() - 1, change.atUtc.toSecsSinceEpoch()});
    for (std::int64_t t : at) {
        const std::time_t when = std::time_t(t);
        std::tm local{};
        ::localtime_r(&when, &local);
        const int ours = zone.offsetFromUtc(QDateTime::fromSecsSinceEpoch(t, Qt::UTC));
        if (ours == local.tm_gmtoff) continue;
        return QDateTime::fromSecsSinceEpoch(t, Qt::UTC).toString(Qt::ISODate).toStdString() + ": ours " +
               std::to_string(ours) + ", the C library's " + std::to_string(local.tm_gmtoff);
    }
    return {};
}

// The same with TZ (and, when given, TZDIR) set for the C library.
std::string differenceFromCLibrary(const QTimeZone& zone, const QByteArray& tz, std::int64_t from, std::int64_t to,
                                   const QByteArray& tzdir) {
    const QByteArray savedTz = qgetenv("TZ");
    const bool hadTz = qEnvironmentVariableIsSet("TZ");
    qputenv("TZ", tz);
    if (!tzdir.isEmpty()) qputenv("TZDIR", tzdir);
    const std::string difference = differenceFromCLibrary(zone, from, to);
    if (!tzdir.isEmpty()) qunsetenv("TZDIR");
    if (hadTz) {
        qputenv("TZ", savedTz);
    } else {
        qunsetenv("TZ");
    }
    ::tzset();
    return difference;
}

}  // namespace

// /etc/localtime as the C library reads it, whatever /etc/timezone says:
// named after the database where it is a zone of the database, else known
// by its offsets, which are the C library's.
TEST(LocaltimeZone, NamesTheZoneTheFileHoldsAndGivesTheCLibrarysOffsets) {
    QByteArray junk(3 * 1024 * 1024, '\0');
    for (qsizetype i = 0; i < junk.size(); ++i) junk[i] = char((i * 131) % 253 + 1);
    const struct Case {
        const char* what;
        std::function<void(ZoneFolders&)> setUp;
        const char* previous;
        const char* name;  // "" for a zone known by its offsets
    } cases[] = {
        {"a link into the database", [](ZoneFolders& f) { f.link(f.files.zoneinfo + "/Asia/Tokyo"); f.named("Europe/Berlin"); },
         "", "Asia/Tokyo"},
        {"a link to a link outside /etc into the database",
         [](ZoneFolders& f) {
             QFile::link(f.files.zoneinfo + "/America/New_York", f.dir.filePath("elsewhere"));
             f.link(f.dir.filePath("elsewhere"));
         },
         "", "America/New_York"},
        {"a link to the posix copy", [](ZoneFolders& f) { f.link(f.files.zoneinfo + "/posix/Asia/Tokyo"); },
         "", "Asia/Tokyo"},
        {"a copy, /etc/timezone stale", [](ZoneFolders& f) { f.copy(databaseBytes("Asia/Tokyo")); f.named("Europe/Berlin"); },
         "", "Asia/Tokyo"},
        {"a copy, /etc/timezone stale, the old answer too",
         [](ZoneFolders& f) { f.copy(databaseBytes("America/New_York")); f.named("Europe/Berlin"); },
         "Asia/Tokyo", "America/New_York"},
        {"a copy, /etc/timezone right", [](ZoneFolders& f) { f.copy(databaseBytes("Asia/Tokyo")); f.named("Asia/Tokyo"); },
         "", "Asia/Tokyo"},
        {"a copy, /etc/timezone naming no zone",
         [](ZoneFolders& f) { f.copy(databaseBytes("Asia/Tokyo")); f.named("../../etc/passwd"); },
         "", "Asia/Tokyo"},
        {"a copy, no /etc/timezone", [](ZoneFolders& f) { f.copy(databaseBytes("Europe/Berlin")); }, "", "Europe/Berlin"},
        {"a copy with megabytes after it", [&junk](ZoneFolders& f) { f.copy(databaseBytes("Europe/Berlin") + junk); },
         "", "Europe/Berlin"},
        {"a copy from another release of the database, named",
         [](ZoneFolders& f) { f.copy(altered(databaseBytes("Europe/Berlin"))); f.named("Europe/Berlin"); },
         "", "Europe/Berlin"},
        {"a copy from another release of the database, no name",
         [](ZoneFolders& f) { f.copy(altered(databaseBytes("Europe/Berlin"))); }, "", ""},
        {"a zone of no database", [](ZoneFolders& f) { f.copy(altered(databaseBytes("Asia/Tokyo"))); f.named("Europe/Berlin"); },
         "Europe/Berlin", ""},
        {"a rule that is a path", [](ZoneFolders& f) { f.copy(withRule(altered(databaseBytes("Asia/Tokyo")), "../../x")); },
         "", "UTC"},
        {"no zone file", [](ZoneFolders& f) { f.copy("Europe/Berlin\n"); f.named("Europe/Berlin"); }, "", "UTC"},
        {"nothing there", [](ZoneFolders& f) { f.named("Asia/Tokyo"); }, "", "UTC"},
        {"a link that leads nowhere", [](ZoneFolders& f) { f.link(f.dir.filePath("gone")); }, "", "UTC"},
        {"a pipe", [](ZoneFolders& f) { ::mkfifo(QFile::encodeName(f.files.localtime).constData(), 0600); }, "", "UTC"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ZoneFolders folders;
        c.setUp(folders);
        const LocalZone zone = readLocalZone(folders.files, {}, c.previous, kMarch2026);
        ASSERT_TRUE(zone.zone.isValid());
        EXPECT_EQ(zone.name, QByteArray(c.name));
        if (!zone.name.isEmpty()) {
            EXPECT_EQ(zone.zone.id(), zone.name);
        }
        EXPECT_GT(zone.validUntil, kMarch2026);
        // A pipe would hold the C library; nothing to compare there.
        if (QByteArrayView(c.what) != "a pipe") {
            EXPECT_EQ(differenceFromCLibrary(zone.zone, ':' + QFile::encodeName(folders.files.localtime), kMarch2026,
                                             zone.validUntil, {}),
                      "");
        }
    }
}

// TZ, read before /etc/localtime as the C library does: a file of the
// database by its name, any file by its path, else a rule; TZDIR moves the
// database.
TEST(LocaltimeZone, FollowsTzAsTheCLibraryDoes) {
    ZoneFolders folders;
    folders.copy(databaseBytes("America/New_York"));
    ZoneFolders other;  // another database folder, where Asia/Tokyo holds Berlin's zone
    ZoneFolders::write(other.files.zoneinfo + "/Asia/Tokyo", databaseBytes("Europe/Berlin"));
    const QByteArray localtime = QFile::encodeName(folders.files.localtime);
    const QByteArray zoneinfo = QFile::encodeName(folders.files.zoneinfo);
    const struct Case {
        std::optional<QByteArray> tz;
        QByteArray tzdir;
        const char* name;  // "" for a zone known by its offsets
        const char* id;
    } cases[] = {
        {std::nullopt, {}, "America/New_York", "America/New_York"},
        {QByteArray(""), {}, "UTC", "UTC"},
        {QByteArray(":"), {}, "UTC", "UTC"},
        {QByteArray("Asia/Tokyo"), {}, "Asia/Tokyo", "Asia/Tokyo"},
        {QByteArray(":Asia/Tokyo"), {}, "Asia/Tokyo", "Asia/Tokyo"},
        {QByteArray("Japan"), {}, "Japan", "Japan"},
        {':' + localtime, {}, "America/New_York", "America/New_York"},
        {QByteArray("CET-1CEST,M3.5.0,M10.5.0/3"), {}, "", "<CET>-1<CEST>,M3.5.0,M10.5.0/3"},
        {QByteArray("<+0415>-4:15"), {}, "", "<+0415>-4:15"},
        {QByteArray("ODT3:17"), {}, "", "<ODT>3:17"},
        {QByteArray("XT-4:15"), {}, "UTC", "UTC"},
        {QByteArray("Mars/Olympus"), {}, "UTC", "UTC"},
        {QByteArray("Asia/Tokyo"), QFile::encodeName(other.files.zoneinfo), "Europe/Berlin", "Europe/Berlin"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE((c.tz ? "TZ=" + c.tz->toStdString() : std::string("no TZ")) + " " + c.tzdir.toStdString());
        ZoneEnvironment environment;
        environment.tz = c.tz;
        if (!c.tzdir.isEmpty()) environment.tzdir = c.tzdir;
        const LocalZone zone = readLocalZone(folders.files, environment, {}, kMarch2026);
        EXPECT_EQ(zone.name, QByteArray(c.name));
        EXPECT_EQ(zone.zone.id(), QByteArray(c.id));
        // The C library with the same environment, its database being ours.
        const QByteArray tz = c.tz ? *c.tz : ':' + localtime;
        EXPECT_EQ(differenceFromCLibrary(zone.zone, tz, kMarch2026, zone.validUntil,
                                         c.tzdir.isEmpty() ? zoneinfo : c.tzdir),
                  "");
    }
}

namespace {

// Waits (up to `seconds`) until `done` holds, letting the reading thread work.
bool eventually(const std::function<bool()>& done, int seconds = 5) {
    for (int i = 0; i < seconds * 50; ++i) {
        if (done()) return true;
        QTest::qWait(20);
    }
    return done();
}

}  // namespace

// A copied /etc/localtime written over in place while /etc/timezone keeps
// naming the old zone, as the provider sees it: at once when asked, else
// within a second or two; nothing is read while nothing changed.
TEST(TimeZoneProviders, SystemOneFollowsACopiedLocaltime) {
    const QByteArray saved = qgetenv("TZ");
    const bool hadTz = qEnvironmentVariableIsSet("TZ");
    qunsetenv("TZ");
    ZoneFolders folders;
    folders.copy(databaseBytes("Europe/Berlin"));
    folders.named("Europe/Berlin");
    SystemTimeZoneProvider provider(folders.files);
    const QByteArray first = provider.current().id();

    ZoneFolders::write(folders.files.localtime, databaseBytes("Asia/Tokyo"));
    provider.refresh();
    const QByteArray told = provider.current().id();

    ZoneFolders::write(folders.files.localtime, databaseBytes("America/New_York"));
    const bool followed = eventually([&] { return provider.current().id() == "America/New_York"; }, 3);
    if (hadTz) qputenv("TZ", saved);

    EXPECT_EQ(first, QByteArray("Europe/Berlin"));
    EXPECT_EQ(told, QByteArray("Asia/Tokyo"));
    EXPECT_TRUE(followed) << provider.current().id().toStdString();
}

// Every link on the way to the zone is watched, the last one outside /etc
// too, and whatever becomes of /etc/localtime (gone, back, a zone known by
// its offsets) is heard. A listener hears of it on the reading thread; until
// its thread adopts the answer, current() stays with the last one taken.
TEST(TimeZoneProviders, SystemOneHearsOfEveryChangeOnTheWay) {
    const QByteArray saved = qgetenv("TZ");
    const bool hadTz = qEnvironmentVariableIsSet("TZ");
    qunsetenv("TZ");
    ZoneFolders folders;
    folders.named("Europe/Berlin");
    const QString outside = folders.dir.filePath(QStringLiteral("x"));
    QDir().mkpath(outside);
    const QString zlink = outside + QStringLiteral("/zlink");
    ASSERT_TRUE(QFile::link(folders.files.zoneinfo + "/Europe/Berlin", zlink));
    folders.link(zlink);
    // point(LINK, TARGET): LINK made to lead to TARGET as `ln -sfn` does,
    // by a new link renamed over it.
    const auto point = [](const QString& link, const QString& target) {
        const QString fresh = link + QStringLiteral(".new");
        QFile::remove(fresh);
        ASSERT_TRUE(QFile::link(target, fresh));
        ASSERT_EQ(::rename(QFile::encodeName(fresh).constData(), QFile::encodeName(link).constData()), 0);
    };

    SystemTimeZoneProvider provider(folders.files);
    std::atomic<int> heard{0};
    const int listener = provider.listen([&heard] { ++heard; });
    provider.adopt();
    ASSERT_EQ(provider.current().id(), QByteArray("Europe/Berlin"));

    const struct Step {
        const char* what;
        std::function<void()> act;
        const char* zone;
    } steps[] = {
        {"the link outside /etc led elsewhere", [&] { point(zlink, folders.files.zoneinfo + "/Asia/Tokyo"); },
         "Asia/Tokyo"},
        {"/etc/localtime gone", [&] { QFile::remove(folders.files.localtime); }, "UTC"},
        {"/etc/localtime back, as a copy", [&] { folders.copy(databaseBytes("America/New_York")); },
         "America/New_York"},
        {"a copy of no database", [&] { folders.copy(altered(databaseBytes("Asia/Tokyo"))); }, "<JST>-9"},
        {"a link again", [&] { point(folders.files.localtime, zlink); }, "Asia/Tokyo"},
    };
    QByteArray taken = "Europe/Berlin";
    for (const Step& step : steps) {
        SCOPED_TRACE(step.what);
        const int before = heard.load();
        step.act();
        // Heard without being asked: no refresh(), no poke().
        EXPECT_TRUE(eventually([&] { return heard.load() > before; })) << "not heard";
        EXPECT_EQ(provider.current().id(), taken) << "changed before it was taken";
        EXPECT_TRUE(eventually([&] {
            provider.adopt();
            return provider.current().id() == step.zone;
        })) << provider.current().id().toStdString();
        taken = step.zone;
    }
    provider.unlisten(listener);
    if (hadTz) qputenv("TZ", saved);
}

// Run by tests/appmodel/zone_end_to_end.sh in a private mount namespace whose
// /etc (and TZ) it sets up as a user's system may have them: the zone the
// program reads gives the C library's offsets, from two days back to a year
// ahead.
TEST(ZoneEndToEnd, TheSystemZoneGivesTheCLibrarysOffsets) {
    if (qgetenv("CORVANE_E2E_ZONE_CHECK").isEmpty()) GTEST_SKIP() << "run by tests/appmodel/zone_end_to_end.sh";
    const QTimeZone zone = SystemTimeZoneProvider::instance().current();
    const std::int64_t now = QDateTime::currentSecsSinceEpoch();
    std::cout << "zone: " << zone.id().toStdString() << std::endl;
    EXPECT_EQ(differenceFromCLibrary(zone, now - 2 * kDay, now + 400 * kDay), "");
}

#include <gtest/gtest.h>

#include "platform/TimeZones.h"

#include <QDate>
#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>

#include <sys/stat.h>

#include <functional>
#include <ostream>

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
    void copy(const QByteArray& bytes) { write(files.localtime, bytes); }
    void link(const QString& target) { ASSERT_TRUE(QFile::link(target, files.localtime)); }
    void named(const char* zone) { write(files.timezone, QByteArray(zone) + '\n'); }
};

}  // namespace

// /etc/localtime as the C library reads it, whatever /etc/timezone says.
TEST(LocaltimeZone, NamesTheZoneTheFileHolds) {
    const struct Case {
        const char* what;
        std::function<void(ZoneFolders&)> setUp;
        const char* previous;
        const char* zone;  // "" for none
    } cases[] = {
        {"a link into the database", [](ZoneFolders& f) { f.link(f.files.zoneinfo + "/Asia/Tokyo"); f.named("Europe/Berlin"); },
         "", "Asia/Tokyo"},
        {"a link to a link into the database",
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
        {"a copy from another release of the database",
         [](ZoneFolders& f) { f.copy(altered(databaseBytes("Europe/Berlin"))); f.named("Europe/Berlin"); },
         "", "Europe/Berlin"},
        {"a zone of no database, known by its rule",
         [](ZoneFolders& f) { f.copy(altered(databaseBytes("Asia/Tokyo"))); f.named("Europe/Berlin"); },
         "Europe/Berlin", "JST-9"},
        {"a rule that is a path", [](ZoneFolders& f) { f.copy(withRule(altered(databaseBytes("Asia/Tokyo")), "../../x")); },
         "", ""},
        {"no zone file", [](ZoneFolders& f) { f.copy("Europe/Berlin\n"); f.named("Europe/Berlin"); }, "", ""},
        {"nothing there", [](ZoneFolders& f) { f.named("Europe/Berlin"); }, "", ""},
        {"a link that leads nowhere", [](ZoneFolders& f) { f.link(f.dir.filePath("gone")); }, "", ""},
        {"a pipe", [](ZoneFolders& f) { ::mkfifo(QFile::encodeName(f.files.localtime).constData(), 0600); }, "", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ZoneFolders folders;
        c.setUp(folders);
        EXPECT_EQ(localtimeZoneId(folders.files, c.previous), QByteArray(c.zone));
    }
    // The rule alone still gives the C library's time.
    EXPECT_EQ(QTimeZone("JST-9").offsetFromUtc(QDateTime::fromMSecsSinceEpoch(isoMSecs("2026-01-10T00:00:00Z"), Qt::UTC)),
              9 * 3600);
}

// A copied /etc/localtime written over in place while /etc/timezone keeps
// naming the old zone, as the provider sees it: at once when told (by the
// watcher), else within a second; nothing is read while nothing changed.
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
    provider.forget();
    const QByteArray told = provider.current().id();

    ZoneFolders::write(folders.files.localtime, databaseBytes("America/New_York"));
    QTest::qWait(1100);
    const QByteArray later = provider.current().id();
    if (hadTz) qputenv("TZ", saved);

    EXPECT_EQ(first, QByteArray("Europe/Berlin"));
    EXPECT_EQ(told, QByteArray("Asia/Tokyo"));
    EXPECT_EQ(later, QByteArray("America/New_York"));
}

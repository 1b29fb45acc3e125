// The timeline provider: which minutes a timeline covers, and which snapshot
// it carries when the shared file is missing, broken or fine.

#include <gtest/gtest.h>

#include <QDir>
#include <QFontDatabase>
#include <QFile>
#include <QImage>
#include <QPainter>
#include <QTemporaryDir>

#include "platform/Clock.h"
#include "platform/Fonts.h"
#include "platform/TimeZones.h"
#include "widget/ClockProvider.h"
#include "widget/TickoraWidgetView.h"

using namespace corvane;

namespace {

// Turns a Berlin wall-clock time into UTC milliseconds, so each case can be written as the local
// time a user would read.
qint64 berlin(int y, int mo, int d, int h, int mi, int s, int ms = 0) {
    return QDateTime(QDate(y, mo, d), QTime(h, mi, s, ms), QTimeZone("Europe/Berlin")).toMSecsSinceEpoch();
}

// Formats a UTC instant as clock text in the provider's zone; the empty zone ID makes
// clockTimeText fall back to that zone, as TimeTextInTheClocksZone shows for "".
QString wall(qint64 utcMSecs, const TimeZoneProvider& zones) {
    return clockTimeText(utcMSecs, QString(), zones);
}

// Differs from the sample in every field SampleIsTheFourBuiltInClocks checks: digital mode,
// non-classic dials, a face colour, its own accent and an alarm. A decoded copy of it can
// therefore never pass for the sample by content.
WidgetSnapshot twoDigitalClocks() {
    WidgetSnapshot s;
    s.clocks = {{QStringLiteral("Europe/Berlin"), QStringLiteral("Berlin"), DialStyle::modern, QStringLiteral("#FFFFFF")},
                {QStringLiteral("Asia/Tokyo"), QStringLiteral("Tokyo"), DialStyle::night, std::nullopt}};
    s.digital = true;
    s.fontFamily = QStringLiteral("DejaVu Sans");
    s.theme = ThemeColors::defaultPalette();
    // The accent is encoded as the hex text that AValueOfTheWrongTypeKeepsTheUsersClocks searches
    // for and replaces.
    s.theme.accent = RGB{10, 200, 30};
    s.nextAlarm = QStringLiteral("Mo 07:00");
    return s;
}

// Compares pointers, not contents: only the one shared sample instance counts, and a null pointer
// never does. A file that decodes to the sample's values would still not count as the sample here.
bool isSample(const std::shared_ptr<const WidgetSnapshot>& s) {
    return s && s == sampleSnapshot();
}

// Truncates first, so a shorter payload leaves no tail from an earlier case. The asserts stop the
// helper if the file can't be opened or not every byte is written.
void writeFile(const QString& path, const QByteArray& bytes) {
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
    ASSERT_EQ(f.write(bytes), bytes.size());
}

}  // namespace

TEST(Timeline, CoversOneHundredTwentyMinutesFromTheStartOfTheCurrentMinute) {
    const FixedTimeZoneProvider zones("Europe/Berlin");
    struct Case {
        const char* what;
        qint64 now;
        const char* first;
        const char* last;
    } cases[] = {
        {"within a minute", berlin(2026, 6, 10, 10, 41, 27), "10:41", "12:40"},
        {"exactly on the minute", berlin(2026, 6, 10, 10, 41, 0), "10:41", "12:40"},
        {"a moment before the next", berlin(2026, 6, 10, 10, 41, 59, 999), "10:41", "12:40"},
        {"across midnight", berlin(2026, 6, 10, 23, 30, 5), "23:30", "01:29"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        FakeClock clock(c.now);
        const ClockProvider provider(std::nullopt, clock, zones);
        const Timeline timeline = provider.getTimeline();
        // With 120 one-minute entries the last one starts 119 minutes after the first, so 10:41
        // gives 12:40 and 23:30 gives 01:29 on the next day.
        ASSERT_EQ(timeline.entries.size(), 120u);
        const qint64 start = timeline.entries.front().date;
        // The start is the latest whole minute not after now: for 10:41:59.999 it is 10:41:00.000,
        // not 10:42.
        EXPECT_LE(start, c.now);
        EXPECT_GT(start + 60'000, c.now);
        // No leftover milliseconds from now survive the rounding down.
        EXPECT_EQ(start % 1000, 0);
        EXPECT_EQ(wall(start, zones), QLatin1String(c.first));
        EXPECT_EQ(wall(timeline.entries.back().date, zones), QLatin1String(c.last));
        for (std::size_t i = 1; i < timeline.entries.size(); ++i) {
            // Steps are measured in UTC milliseconds, so each is exactly 60,000 ms whatever the
            // wall clock shows.
            ASSERT_EQ(timeline.entries[i].date - timeline.entries[i - 1].date, 60'000) << i;
            // One decoded snapshot for all, not 120 copies.
            ASSERT_EQ(timeline.entries[i].snapshot, timeline.entries[0].snapshot);
        }
    }
}

TEST(Timeline, KeepsRealMinutesAcrossSummerTimeChanges) {
    const FixedTimeZoneProvider zones("Europe/Berlin");
    struct Case {
        const char* what;
        qint64 now;
        int index;  // entries after the start
        const char* before;
        const char* at;
    } cases[] = {
        // 02:00 CET becomes 03:00 CEST on 29 March 2026.
        {"spring forward", berlin(2026, 3, 29, 1, 30, 12), 30, "01:59", "03:00"},
        // 03:00 CEST becomes 02:00 CET on 25 October 2026; 02:30 is the first one.
        {"fall back", QDateTime(QDate(2026, 10, 25), QTime(0, 30, 12), QTimeZone::utc()).toMSecsSinceEpoch(), 30,
         "02:59", "02:00"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        FakeClock clock(c.now);
        const Timeline timeline = ClockProvider(std::nullopt, clock, zones).getTimeline();
        ASSERT_EQ(timeline.entries.size(), 120u);
        // Entry 30 is thirty real minutes after the start. In spring, 01:30 plus 30 minutes lands
        // on the jump, so entry 29 reads 01:59 and entry 30 reads 03:00. In autumn the UTC start
        // reads 02:30 summer time, entry 29 reads 02:59 and the next minute repeats 02:00.
        EXPECT_EQ(wall(timeline.entries[std::size_t(c.index - 1)].date, zones), QLatin1String(c.before));
        EXPECT_EQ(wall(timeline.entries[std::size_t(c.index)].date, zones), QLatin1String(c.at));
        // The span stays 119 real minutes even where the wall clock skips or repeats an hour.
        EXPECT_EQ(timeline.entries.back().date - timeline.entries.front().date, 119 * 60'000);
    }
}

TEST(Timeline, MinuteStartsOnTheWallClockEvenForOddOffsets) {
    // An offset of 19 min 32 s (old Amsterdam time): the wall clock's minute
    // begins 28 s past a UTC minute, not on it.
    const QTimeZone odd(19 * 60 + 32);
    // A whole UTC minute. The zone below is 19 × 60 + 32 = 1172 s ahead of it.
    const qint64 utcMinute = QDateTime(QDate(2026, 1, 1), QTime(12, 0), QTimeZone::utc()).toMSecsSinceEpoch();
    // At utcMinute + 40 s the wall clock is 32 + 40 = 72 s past a minute, that is 12 s into its
    // current one, so that minute began at utcMinute + 28 s.
    EXPECT_EQ(ClockProvider::startOfMinute(utcMinute + 40'000, odd), utcMinute + 28'000);
    // At utcMinute + 20 s the wall clock is 32 + 20 = 52 s into its minute, which therefore began
    // 32 s before utcMinute.
    EXPECT_EQ(ClockProvider::startOfMinute(utcMinute + 20'000, odd), utcMinute - 32'000);
    EXPECT_EQ(ClockProvider::startOfMinute(utcMinute + 5, QTimeZone::utc()), utcMinute);
    // Before 1970 the remainder of a negative number must not flip the minute.
    EXPECT_EQ(ClockProvider::startOfMinute(-30'000, QTimeZone::utc()), -60'000);
}

TEST(Timeline, SampleIsTheFourBuiltInClocks) {
    const WidgetSnapshot& s = *sampleSnapshot();
    ASSERT_EQ(s.clocks.size(), 4u);
    // The first zone is empty, which makes that clock follow the computer's zone.
    const char* zones[] = {"", "America/New_York", "Asia/Tokyo", "Australia/Sydney"};
    const char* titles[] = {"Ortszeit", "New York", "Tokyo", "Sydney"};
    for (int i = 0; i < 4; ++i) {
        EXPECT_EQ(s.clocks[std::size_t(i)].timeZoneID, QLatin1String(zones[i]));
        EXPECT_EQ(s.clocks[std::size_t(i)].title, QString::fromUtf8(titles[i]));
        EXPECT_EQ(s.clocks[std::size_t(i)].dial, DialStyle::classic);
        EXPECT_FALSE(s.clocks[std::size_t(i)].face);
    }
    EXPECT_FALSE(s.digital);
    // The program's default, drawn in the desktop's sans-serif.
    EXPECT_EQ(s.fontFamily, AppSettings::defaultFontFamily());
    // The default family name resolves through clockFont to the desktop's own sans-serif family.
    EXPECT_EQ(clockFont(s.fontFamily, 30, QFontDatabase::families()).family(), platformDefaultFontFamily());
    EXPECT_EQ(s.theme, ThemeColors::defaultPalette());
    EXPECT_FALSE(s.nextAlarm);
    EXPECT_EQ(sampleSnapshot(), sampleSnapshot());  // built once
}

TEST(Timeline, UnusableFilesGiveTheSample) {
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString file = dir.filePath(QStringLiteral("widget.json"));
    QByteArray valid = twoDigitalClocks().encode();
    QByteArray noClockList = valid;
    // Wraps the clocks array in an object. The text stays well-formed JSON, but "clocks" is no
    // longer a list; the assert below confirms that both replacements matched.
    noClockList.replace("\"clocks\":[", "\"clocks\":{\"x\":[");
    noClockList.replace("],\"digital\"", "]},\"digital\"");
    ASSERT_NE(noClockList, valid);
    QByteArray huge = valid;
    // Appends kMaxFileBytes spaces: the text is still valid JSON, so only the size limit can
    // reject it.
    huge.append(QByteArray(WidgetSnapshot::kMaxFileBytes, ' '));
    // The binary case gives an explicit length of 14 because its bytes start with a NUL, which
    // would end a plain C string.
    struct Case {
        const char* what;
        std::optional<QByteArray> bytes;  // absent: no file at all
    } cases[] = {
        {"missing", std::nullopt},
        {"empty", QByteArray()},
        {"clocks not a list", noClockList},
        {"truncated", valid.left(valid.size() / 2)},
        {"binary", QByteArray("\x00\xff\xfe{\"clocks\":[", 14)},
        {"deeply nested", QByteArray(100'000, '[')},
        {"beyond the size limit", huge},
        {"array instead of object", QByteArray("[]")},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Removed before every case, so the missing case really has no file and no earlier payload
        // survives.
        QFile::remove(file);
        if (c.bytes) writeFile(file, *c.bytes);
        EXPECT_TRUE(isSample(loadSnapshot(file)));
    }
    // No path at all, as when there is no shared folder.
    EXPECT_TRUE(isSample(loadSnapshot(std::nullopt)));  // no shared folder at all
    EXPECT_TRUE(isSample(loadSnapshot(dir.filePath(QStringLiteral("missing/widget.json")))));
    // A folder under the file's name.
    QFile::remove(file);
    // A directory under the file's name: reading it as a file cannot succeed, so the loader gives
    // the sample.
    ASSERT_TRUE(QDir(dir.path()).mkdir(QStringLiteral("widget.json")));
    EXPECT_TRUE(isSample(loadSnapshot(file)));
}

// One value of the wrong type in the file must not cost the user's clocks:
// the widget still shows them, in the file's colours.
TEST(Timeline, AValueOfTheWrongTypeKeepsTheUsersClocks) {
    QTemporaryDir dir;
    const QString file = dir.filePath(QStringLiteral("widget.json"));
    WidgetSnapshot mine = twoDigitalClocks();
    mine.theme.background = RGB{12, 34, 56};
    QByteArray bytes = mine.encode();
    // Breaks three values in three ways: a null colour, a number for a colour and a string for a
    // flag. The rest of the file stays intact.
    bytes.replace("\"accent\":\"#0AC81E\"", "\"accent\":null");
    bytes.replace("\"surface\":\"#2D2D2D\"", "\"surface\":5");
    bytes.replace("\"digital\":true", "\"digital\":\"ja\"");
    // Checks that every replacement matched; otherwise the test would only load a valid file.
    ASSERT_TRUE(bytes.contains("\"accent\":null") && bytes.contains("\"surface\":5") &&
                bytes.contains("\"digital\":\"ja\""));
    writeFile(file, bytes);

    const std::shared_ptr<const WidgetSnapshot> shown = loadSnapshot(file);
    // Not the sample: each broken value is dropped on its own, and the rest of the file is kept.
    ASSERT_FALSE(isSample(shown));
    ASSERT_EQ(shown->clocks.size(), 2u);
    EXPECT_EQ(shown->clocks[0].title, QLatin1String("Berlin"));
    EXPECT_EQ(shown->clocks[1].title, QLatin1String("Tokyo"));
    EXPECT_EQ(shown->theme.background, mine.theme.background);
    EXPECT_EQ(shown->nextAlarm, mine.nextAlarm);
    // The unreadable flag falls back to analog.
    EXPECT_FALSE(shown->digital);

    // What the desktop shows: the file's background and its two clocks.
    const FixedTimeZoneProvider zones("Europe/Berlin");
    QImage image(familySize(WidgetFamily::systemMedium), QImage::Format_ARGB32_Premultiplied);
    {
        QPainter painter(&image);
        paintWidget(painter, QRectF(image.rect()), WidgetFamily::systemMedium,
                    {berlin(2026, 6, 10, 10, 41, 0), shown}, zones);
    }
    // Pixel (2, 2) lies on the widget's background, so it shows that the file's background colour
    // survived decoding.
    EXPECT_EQ(image.pixelColor(2, 2), QColor(12, 34, 56));
    const WidgetLayout layout = layoutWidget(WidgetFamily::systemMedium, *shown, QRectF(image.rect()), {});
    // Laid out without installed fonts, the grid still shows both of the file's clocks.
    EXPECT_EQ(layout.grid.shown, 2);
}

TEST(Timeline, ReadsTheFileAnewForEveryRequestButNeverForThePlaceholder) {
    QTemporaryDir dir;
    const QString file = dir.filePath(QStringLiteral("widget.json"));
    const WidgetSnapshot first = twoDigitalClocks();
    writeFile(file, first.encode());

    FakeClock clock(berlin(2026, 6, 10, 10, 41, 27));
    const FixedTimeZoneProvider zones("Europe/Berlin");
    const ClockProvider provider(file, clock, zones);

    // The placeholder never reads the file: it is the sample even though a valid file exists.
    EXPECT_TRUE(isSample(provider.placeholder().snapshot));
    // Its date, like getSnapshot's, is the clock's wall time, not the start of a minute.
    EXPECT_EQ(provider.placeholder().date, clock.wallMSecs());
    const ClockEntryW now = provider.getSnapshot();
    EXPECT_EQ(now.date, clock.wallMSecs());
    EXPECT_EQ(*now.snapshot, first);
    EXPECT_EQ(*provider.getTimeline().entries.front().snapshot, first);

    WidgetSnapshot second = first;
    second.clocks.pop_back();
    second.nextAlarm.reset();
    // The file is rewritten behind the same provider, and the next request reads it again. No
    // decoded snapshot is kept between requests.
    writeFile(file, second.encode());
    EXPECT_EQ(*provider.getSnapshot().snapshot, second);
    EXPECT_EQ(*provider.getTimeline().entries.back().snapshot, second);
    EXPECT_TRUE(isSample(provider.placeholder().snapshot));

    // Once the file is gone, the timeline falls back to the sample.
    QFile::remove(file);
    EXPECT_TRUE(isSample(provider.getTimeline().entries.front().snapshot));
}

TEST(Timeline, HostileButWellFormedSnapshotsAreShownAsTheyAre) {
    // The replay corpus of odd but valid snapshots must really reach the view.
    const QDir corpus(QStringLiteral(CORVANE_TEST_DATA "/widget/fuzz/widget_load_corpus"));
    // Only plain files are listed. The next check makes an empty directory count as an error
    // rather than a vacuous pass.
    const QStringList files = corpus.entryList(QDir::Files);
    ASSERT_FALSE(files.isEmpty());
    // Each corpus file must decode into its own snapshot; any that yields the sample fails and is
    // named in the message.
    for (const QString& name : files) EXPECT_FALSE(isSample(loadSnapshot(corpus.filePath(name)))) << name.toStdString();
}

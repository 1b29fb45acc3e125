// What the widget draws: how many clocks each size shows and where, the
// digital time's sizes and colours, the font fallback, and screenshots of
// every size to look at.

#include <gtest/gtest.h>

#include <QDir>
#include <QFontDatabase>
#include <QGuiApplication>
#include <QImage>
#include <QPainter>
#include <QWidget>

#include "platform/Fonts.h"
#include "platform/TimeZones.h"
#include "shell/PaintedText.h"
#include "widget/ClockProvider.h"
#include "widget/TickoraWidgetView.h"

using namespace corvane;

namespace {

// Thirteen zone names; snapshotWith cycles through them, so a fourteenth clock would repeat the
// first zone.
const char* kZones[] = {"Europe/Berlin",   "America/New_York", "Asia/Tokyo",       "Australia/Sydney",
                        "Europe/London",   "Asia/Kolkata",     "America/Chicago",  "Pacific/Auckland",
                        "Africa/Cairo",    "America/Sao_Paulo", "Asia/Singapore",  "Europe/Moscow",
                        "America/Denver"};

// Builds count clocks, each titled with the last part of its zone ("America/New_York" gives
// "New_York"). Dial styles cycle through the first eight values, there are no face colours, and
// the palette is the default.
WidgetSnapshot snapshotWith(int count, bool digital, std::optional<QString> alarm = std::nullopt) {
    WidgetSnapshot s;
    for (int i = 0; i < count; ++i)
        s.clocks.push_back({QString::fromLatin1(kZones[i % 13]), QString::fromLatin1(kZones[i % 13]).section(u'/', -1),
                            DialStyle(i % 8), std::nullopt});
    s.digital = digital;
    s.fontFamily = QStringLiteral("DejaVu Sans");
    s.theme = ThemeColors::defaultPalette();
    s.nextAlarm = std::move(alarm);
    return s;
}

// The family's size placed at the origin, in logical pixels.
QRectF boundsOf(WidgetFamily f) {
    return QRectF(QPointF(0, 0), QSizeF(familySize(f)));
}

// One provider fixed to Berlin, built on first use and shared by every test here.
const FixedTimeZoneProvider& berlin() {
    static const FixedTimeZoneProvider zones("Europe/Berlin");
    return zones;
}

// Returns 10:41 UTC, which the tests expect to read 12:41 in Berlin; every rendered clock shows
// this instant.
qint64 noon() {
    return QDateTime(QDate(2026, 6, 10), QTime(10, 41), QTimeZone::utc()).toMSecsSinceEpoch();
}

// The image has size × dpr physical pixels, while painting keeps the family's logical coordinates.
// The magenta fill marks anything the widget leaves unpainted.
QImage render(WidgetFamily family, const WidgetSnapshot& snapshot, double dpr = 1.0) {
    const QSize size = familySize(family);
    QImage image(size * dpr, QImage::Format_ARGB32_Premultiplied);
    image.setDevicePixelRatio(dpr);
    image.fill(Qt::magenta);
    QPainter painter(&image);
    // The snapshot is copied into a new shared pointer, so rendering does not touch the caller's
    // object.
    paintWidget(painter, boundsOf(family), family, {noon(), std::make_shared<const WidgetSnapshot>(snapshot)},
                berlin());
    return image;
}

}  // namespace

TEST(WidgetView, GridPerFamily) {
    using F = WidgetFamily;
    struct Case {
        F family;
        int clocks;
        bool digital;
        int shown, columns, rows;
    } cases[] = {
        {F::systemSmall, 4, false, 1, 1, 1},
        {F::systemSmall, 0, true, 0, 1, 0},
        {F::systemMedium, 4, false, 4, 4, 1},
        {F::systemMedium, 4, true, 4, 2, 2},
        {F::systemMedium, 3, true, 3, 2, 2},
        {F::systemMedium, 3, false, 3, 3, 1},
        {F::systemMedium, 7, false, 4, 4, 1},
        {F::systemMedium, 1, true, 1, 1, 1},
        {F::systemLarge, 1, false, 1, 1, 1},
        {F::systemLarge, 2, true, 2, 2, 1},
        {F::systemLarge, 4, false, 4, 2, 2},
        {F::systemLarge, 5, false, 5, 3, 2},
        {F::systemLarge, 9, true, 9, 3, 3},
        {F::systemLarge, 12, false, 9, 3, 3},
        {F::systemExtraLarge, 12, true, 12, 3, 4},
        {F::systemExtraLarge, 13, false, 12, 3, 4},
        {F::systemExtraLarge, 24, true, 12, 3, 4},
        {F::systemExtraLarge, 0, false, 0, 1, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::Message() << familyKey(c.family).toStdString() << " " << c.clocks
                                          << (c.digital ? " digital" : " analog"));
        // By the table, each family caps how many clocks it shows: small 1, medium 4, large 9,
        // extra large 12. With no clocks the grid has one column and no rows.
        const WidgetGrid g = widgetGrid(c.family, c.clocks, c.digital);
        EXPECT_EQ(g.shown, c.shown);
        EXPECT_EQ(g.columns, c.columns);
        EXPECT_EQ(g.rows, c.rows);

        // The layout puts exactly those clocks, in order, into the cells, with
        // fillers only at the end of the last row.
        const WidgetLayout layout = layoutWidget(c.family, snapshotWith(c.clocks, c.digital), boundsOf(c.family), {});
        // Cells number rows × columns. For example, five analog clocks on the large size fill 3 ×
        // 2 = 6 cells, and the sixth is a filler.
        ASSERT_EQ(int(layout.cells.size()), c.rows * c.columns);
        for (int i = 0; i < int(layout.cells.size()); ++i)
            EXPECT_EQ(layout.cells[std::size_t(i)].clock, i < c.shown ? i : -1);
    }
}

TEST(WidgetView, CellsStayInsideTheWidgetAndApart) {
    for (WidgetFamily family : kAllWidgetFamilies) {
        for (bool digital : {false, true}) {
            // Covers every family, both modes and 0 to 13 clocks, always with an alarm, so sizes
            // that draw an alarm line include it.
            for (int n = 0; n <= 13; ++n) {
                SCOPED_TRACE(::testing::Message() << familyKey(family).toStdString() << " " << n << " " << digital);
                const QRectF bounds = boundsOf(family);
                const WidgetLayout layout =
                    layoutWidget(family, snapshotWith(n, digital, QStringLiteral("Mo 07:00")), bounds, {});
                for (std::size_t i = 0; i < layout.cells.size(); ++i) {
                    const WidgetCell& a = layout.cells[i];
                    EXPECT_TRUE(bounds.contains(a.face)) << i;
                    EXPECT_TRUE(bounds.contains(a.title)) << i;
                    // Every face stays wider than 20 px, even with the most clocks.
                    EXPECT_GT(a.face.width(), 20) << i;
                    if (!digital) {
                        // Analog faces are square; digital ones may be wider than tall.
                        EXPECT_DOUBLE_EQ(a.face.width(), a.face.height()) << i;
                    }
                    // The 0.01 tolerance absorbs floating-point rounding where the face meets the
                    // title, and likewise the title meets the alarm line below.
                    EXPECT_LE(a.face.bottom(), a.title.top() + 0.01) << i;
                    for (std::size_t j = i + 1; j < layout.cells.size(); ++j)
                        EXPECT_FALSE(a.rect.intersects(layout.cells[j].rect)) << i << " " << j;
                    if (layout.alarmLine) {
                        EXPECT_LE(a.title.bottom(), layout.alarmLine->top() + 0.01) << i;
                    }
                }
                if (layout.alarmLine) {
                    EXPECT_TRUE(bounds.contains(*layout.alarmLine));
                }
            }
        }
    }
}

TEST(WidgetView, AlarmLineOutsideTheSmallSizeOnly) {
    const WidgetSnapshot withAlarm = snapshotWith(3, false, QStringLiteral("Mo 07:00"));
    // The small size never gets an alarm line, even when an alarm is set.
    EXPECT_FALSE(layoutWidget(WidgetFamily::systemSmall, withAlarm, boundsOf(WidgetFamily::systemSmall), {}).alarmLine);
    for (WidgetFamily f : {WidgetFamily::systemMedium, WidgetFamily::systemLarge, WidgetFamily::systemExtraLarge}) {
        EXPECT_TRUE(layoutWidget(f, withAlarm, boundsOf(f), {}).alarmLine);
        // The larger sizes get one only when the snapshot has an alarm.
        EXPECT_FALSE(layoutWidget(f, snapshotWith(3, false), boundsOf(f), {}).alarmLine);
    }
    // No clocks: an empty grid, the alarm line alone.
    const WidgetLayout empty =
        layoutWidget(WidgetFamily::systemMedium, snapshotWith(0, true, QStringLiteral("Mo 07:00")),
                     boundsOf(WidgetFamily::systemMedium), {});
    EXPECT_TRUE(empty.cells.empty());
    ASSERT_TRUE(empty.alarmLine);
}

TEST(WidgetView, SingleClockIsLargerThanCompactOnes) {
    const QRectF bounds = boundsOf(WidgetFamily::systemLarge);
    const WidgetLayout one = layoutWidget(WidgetFamily::systemLarge, snapshotWith(1, true), bounds, {});
    EXPECT_FALSE(one.compact);
    // One clock alone on the large size gets the full 44 px time and 12 px title; two clocks
    // switch to the compact 30 px and 10 px.
    EXPECT_EQ(one.timeFont.pixelSize(), 44);
    EXPECT_EQ(one.titleFont.pixelSize(), 12);
    EXPECT_EQ(one.timeFont.weight(), QFont::DemiBold);
    EXPECT_EQ(one.titleFont.weight(), QFont::DemiBold);
    const WidgetLayout two = layoutWidget(WidgetFamily::systemLarge, snapshotWith(2, true), bounds, {});
    EXPECT_TRUE(two.compact);
    EXPECT_EQ(two.timeFont.pixelSize(), 30);
    EXPECT_EQ(two.titleFont.pixelSize(), 10);
    // Small cells shrink the time, but never below 40 %.
    for (WidgetFamily f : kAllWidgetFamilies) {
        const WidgetLayout l = layoutWidget(f, snapshotWith(12, true), boundsOf(f), {});
        // With twelve clocks on any family the time scale stays at or above 0.4. Since 30 px × 0.4
        // = 12 px, that is the floor the next check expects.
        EXPECT_GE(l.timeScale, 0.4);
        EXPECT_GE(l.timeFont.pixelSize(), 12);
    }
}

TEST(WidgetView, DigitalTextColourFollowsTheFace) {
    ThemeColors theme = ThemeColors::defaultPalette();
    theme.foreground = RGB{200, 100, 50};
    struct Case {
        std::optional<RGB> face;
        QColor expected;
    } cases[] = {
        {RGB{255, 255, 255}, Qt::black},
        {RGB{0, 0, 0}, Qt::white},
        {RGB{255, 230, 0}, Qt::black},  // yellow
        {RGB{0, 0, 180}, Qt::white},    // dark blue
        {std::nullopt, QColor(200, 100, 50)},
    };
    // With a face colour the text is black or white, whichever reads on it: bright yellow takes
    // black, dark blue takes white. Without one, the theme's foreground is used unchanged.
    for (const Case& c : cases) EXPECT_EQ(digitalTextColor(c.face, theme), c.expected);
}

TEST(WidgetView, UnknownFontFallsBackToTheSystemFontAtTheSameSize) {
    const QStringList installed = QFontDatabase::families();
    // An unknown family falls back to the application font but keeps the requested 30 px and the
    // DemiBold weight.
    const QFont fallback = clockFont(QStringLiteral("No Such Font 1234"), 30, installed);
    EXPECT_EQ(fallback.family(), QGuiApplication::font().family());
    EXPECT_EQ(fallback.pixelSize(), 30);
    EXPECT_EQ(fallback.weight(), QFont::DemiBold);
    // An installed family is taken as it is named, and only by exact name.
    ASSERT_FALSE(installed.isEmpty());
    const QString some = installed.front();
    EXPECT_EQ(clockFont(some, 44, installed).family(), some);
    // Upper-casing and appending " X" makes a name that matches no installed family exactly, so a
    // case-insensitive or prefix match would not satisfy this check.
    EXPECT_EQ(clockFont(some.toUpper() + QStringLiteral(" X"), 44, installed).family(),
              QGuiApplication::font().family());
}

// The program's default font is the desktop's sans-serif by name; the widget
// draws it in the family fontconfig gives for it, as the program's windows
// do, and so another system's default where that font is missing.
TEST(WidgetView, TheDefaultFontIsTheDesktopsSansSerif) {
    const QStringList installed = QFontDatabase::families();
    const QString sans = platformDefaultFontFamily();
    // The desktop's sans-serif must be installed; otherwise the following checks could not tell it
    // apart from a fallback.
    ASSERT_TRUE(installed.contains(sans));
    EXPECT_EQ(clockFont(AppSettings::defaultFontFamily(), 44, installed).family(), sans);
    // Runs only where Helvetica Neue is absent, since an installed family is taken by its own
    // name.
    if (!installed.contains(QStringLiteral("Helvetica Neue"))) {
        EXPECT_EQ(clockFont(QStringLiteral("Helvetica Neue"), 44, installed).family(), sans);
    }

    // And so it reaches the painted digital clock.
    WidgetSnapshot snapshot = *sampleSnapshot();
    snapshot.digital = true;
    // The sample, switched to digital and laid out with the installed families, draws its time in
    // that same sans-serif.
    const WidgetLayout layout = layoutWidget(WidgetFamily::systemMedium, snapshot, QRectF(0, 0, 364, 170), installed);
    EXPECT_EQ(layout.timeFont.family(), sans);
}

TEST(WidgetView, TimeTextInTheClocksZone) {
    const qint64 t = noon();  // 10:41 UTC
    struct Case {
        const char* zone;
        const char* text;
    } cases[] = {
        {"Asia/Tokyo", "19:41"},
        {"America/New_York", "06:41"},
        {"Asia/Kolkata", "16:11"},
        {"", "12:41"},                // the computer's zone (Berlin here)
        {"Mars/Olympus", "12:41"},    // unknown
        {"../../etc/passwd", "12:41"},  // not a zone name at all
    };
    // Tokyo at +9 h gives 19:41, New York at −4 h gives 06:41 and Kolkata at +5:30 gives 16:11. An
    // empty, unknown or non-zone ID falls back to the provider's Berlin, giving 12:41.
    for (const Case& c : cases) EXPECT_EQ(clockTimeText(t, QString::fromLatin1(c.zone), berlin()), c.text) << c.zone;
}

// A clock on the computer's zone is titled after the zone it shows, not the
// one the program saw when it last wrote the file; every other title stays.
TEST(WidgetView, TheLocalClocksTitleNamesTheZoneItShows) {
    const FixedTimeZoneProvider tokyo("Asia/Tokyo");
    const struct Case {
        const char* zone;
        const char* title;
        const char* shown;
    } cases[] = {
        {"", "Ortszeit · Berlin", "Ortszeit · Tokyo"},
        {"", "Ortszeit · Tokyo", "Ortszeit · Tokyo"},
        {"Mars/Olympus", "Ortszeit · Berlin", "Ortszeit · Tokyo"},  // unknown: the computer's zone
        {"", "Zuhause", "Zuhause"},                                    // the user's own name
        {"", "Ortszeit", "Ortszeit"},                                  // the sample's
        {"", "Ortszeit · ", "Ortszeit · "},
        {"Europe/Berlin", "Ortszeit · Berlin", "Ortszeit · Berlin"},  // a zone of its own
        {"Mars/Olympus", "Olympus", "Olympus"},
    };
    for (const Case& c : cases) {
        const WidgetSnapshot::Clock clock{QString::fromUtf8(c.zone), QString::fromUtf8(c.title), DialStyle::classic,
                                          std::nullopt};
        // With the provider on Tokyo, a clock whose zone is empty or unknown has the name after
        // "Ortszeit · " replaced by the shown zone's. A bare "Ortszeit", an empty suffix, the
        // user's own title and any clock with a known zone keep their titles.
        EXPECT_EQ(clockTitleText(clock, tokyo).toStdString(), c.shown) << c.zone << " " << c.title;
    }

    // As drawn, in both modes.
    class Host : public QWidget {
    public:
        WidgetSnapshot snapshot;
        // Points at a provider owned by the caller, which must outlive every paint.
        const TimeZoneProvider* zones = nullptr;

    protected:
        // Paints the medium widget at noon() into the host's own rect, where PaintedText can
        // capture the drawn strings.
        void paintEvent(QPaintEvent*) override {
            QPainter painter(this);
            paintWidget(painter, QRectF(rect()), WidgetFamily::systemMedium,
                        {noon(), std::make_shared<const WidgetSnapshot>(snapshot)}, *zones);
        }
    };
    for (const bool digital : {false, true}) {
        Host host;
        host.zones = &tokyo;
        host.snapshot = snapshotWith(2, digital);
        // The first clock becomes a local clock still titled after Berlin, and the second is New
        // York. "Berlin" can therefore only appear if the stale title is drawn.
        host.snapshot.clocks[0] = {QString(), QStringLiteral("Ortszeit · Berlin"), DialStyle::classic, std::nullopt};
        host.resize(familySize(WidgetFamily::systemMedium));
        const corvane::testing::PaintedText painted(host);
        // Titles on one line come back as one run.
        EXPECT_TRUE(painted.contains(QStringLiteral("Ortszeit · Tokyo"))) << digital;
        EXPECT_FALSE(painted.contains(QStringLiteral("Berlin"))) << digital;
        if (digital) {
            // With the provider on Tokyo, the local clock reads 19:41 for 10:41 UTC.
            EXPECT_TRUE(painted.contains(QStringLiteral("19:41")));  // Tokyo's time above it
        }
    }
}

// On a zone known only by its offsets the local clock's title names the
// offset at the entry's minute.
TEST(WidgetView, TheLocalClocksTitleOnAZoneKnownByItsOffsets) {
    ZoneEnvironment environment;
    // A POSIX TZ rule with no zone name: by the expected titles, one hour ahead of UTC in winter
    // and two in summer.
    environment.tz = QByteArrayLiteral("CET-1CEST,M3.5.0,M10.5.0/3");
    const qint64 winter = QDateTime(QDate(2026, 1, 13), QTime(12, 0), Qt::UTC).toMSecsSinceEpoch();
    const qint64 summer = QDateTime(QDate(2026, 7, 13), QTime(12, 0), Qt::UTC).toMSecsSinceEpoch();
    // readLocalZone builds the local zone from that environment, with the other sources left
    // empty.
    const FixedTimeZoneProvider rule(readLocalZone({}, environment, {}, winter / 1000).zone);
    const WidgetSnapshot::Clock clock{QString(), QStringLiteral("Ortszeit · Berlin"), DialStyle::classic, std::nullopt};
    // The title names the offset in force at the given instant: +1 for the winter instant, +2 for
    // the summer one.
    EXPECT_EQ(clockTitleText(clock, rule, winter), QStringLiteral("Ortszeit · UTC+1"));
    EXPECT_EQ(clockTitleText(clock, rule, summer), QStringLiteral("Ortszeit · UTC+2"));
}

TEST(WidgetView, PaintsTheSnapshotsColours) {
    WidgetSnapshot s = snapshotWith(2, true);
    s.theme.background = RGB{12, 34, 56};
    s.clocks[0].face = QStringLiteral("#FFFFFF");
    s.clocks[1].face = QStringLiteral("kein Hex");  // unreadable: no box
    // render fills magenta first; the last loop samples every seventh pixel in each direction for
    // any left over.
    const QImage image = render(WidgetFamily::systemMedium, s);
    EXPECT_EQ(image.pixelColor(2, 2), QColor(12, 34, 56));

    const WidgetLayout l = layoutWidget(WidgetFamily::systemMedium, s, boundsOf(WidgetFamily::systemMedium),
                                        QFontDatabase::families());
    // Left box: white with black digits; right: no box, palette background.
    const QRect white = l.cells[0].face.toAlignedRect().adjusted(3, 3, -3, -3);
    // The inset of 3 px keeps antialiased edges out of the sampled area; its top-left corner must
    // be the white face.
    EXPECT_EQ(image.pixelColor(white.topLeft()), QColor(Qt::white));
    int black = 0;
    for (int y = white.top(); y <= white.bottom(); ++y)
        for (int x = white.left(); x <= white.right(); ++x) black += image.pixelColor(x, y) == QColor(Qt::black);
    // More than 20 black pixels inside the white box show that the digits were drawn in black on
    // it.
    EXPECT_GT(black, 20);
    // The second clock's unreadable face colour leaves its cell on the background set above.
    EXPECT_EQ(image.pixelColor(l.cells[1].face.toAlignedRect().adjusted(3, 3, -3, -3).topLeft()), QColor(12, 34, 56));
    // Nothing left unpainted.
    for (int y = 0; y < image.height(); y += 7)
        for (int x = 0; x < image.width(); x += 7) ASSERT_NE(image.pixelColor(x, y), QColor(Qt::magenta));
}

TEST(WidgetView, Screenshots) {
    // Writes PNGs at twice the pixel ratio into the build directory: one per family for the sample
    // and one for a light twelve-clock digital snapshot. Only the saving is checked; the images
    // are there to be looked at.
    QDir().mkpath(QStringLiteral(CORVANE_BUILD_DIR "/screenshots"));
    WidgetSnapshot digital = snapshotWith(12, true, QStringLiteral("Wecker Mo 07:00, Di 06:30"));
    // A light palette with a few own face colours.
    AppSettings light;
    light.theme = ThemeMode::light;
    digital.theme = ThemeColors::make(light, true, 1.0);
    digital.clocks[0].face = QStringLiteral("#FFFFFF");
    digital.clocks[1].face = QStringLiteral("#1E1E1E");
    digital.clocks[4].face = QStringLiteral("#F5C400");
    digital.clocks[7].face = QStringLiteral("#2050C0");
    // A long title in a compact cell, so the screenshots show how it fits.
    digital.clocks[10].title = QStringLiteral("Ein sehr langer Titel für eine kleine Zelle");
    const WidgetSnapshot& sample = *sampleSnapshot();
    const WidgetSnapshot& digital12 = digital;
    for (WidgetFamily f : kAllWidgetFamilies) {
        // Pointers let both snapshots share one braced list without copying them.
        for (const auto& [name, snapshot] : {std::pair{"sample", &sample}, std::pair{"digital12", &digital12}}) {
            const QImage image = render(f, *snapshot, 2.0);
            const QString path = QStringLiteral(CORVANE_BUILD_DIR "/screenshots/widget-") + familyKey(f) + u'-' +
                                 QLatin1String(name) + QStringLiteral(".png");
            EXPECT_TRUE(image.save(path)) << path.toStdString();
        }
    }
}

// A file whose background is fine but whose text colours are not (or whose
// flag says the opposite) still draws text that can be read on what is
// actually drawn beneath it.
TEST(WidgetView, TextStaysReadableWhenOnlyTheBackgroundIsValid) {
    struct Case {
        const char* background;
        const char* isDark;
    } cases[] = {{"#000000", "false"}, {"#FFFFFF", "true"}, {"#000000", "null"}, {"#101820", "false"}};
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.background) + " isDark " + c.isDark);
        const std::string bg = c.background;
        // Every theme colour equals the background, the foreground is a number and the secondary
        // colour is null. isDark disagrees with the background or is null, so only the background
        // is usable.
        const std::string json =
            R"({"clocks":[{"timeZoneID":"Asia/Tokyo","title":"Tokyo","dial":"Classic"}],"digital":true,)"
            R"("fontFamily":"DejaVu Sans","theme":{"background":")" + bg + R"(","surface":")" + bg +
            R"(","control":")" + bg + R"(","controlHover":")" + bg + R"(","border":")" + bg +
            R"(","foreground":42,"secondaryForeground":null,"accent":")" + bg + R"(","accentForeground":")" + bg +
            R"(","isDark":)" + c.isDark + "}}";
        // Decoding must succeed and derive readable text colours: a contrast ratio of at least 4.5
        // for the foreground and 3.0 for the secondary text against the background.
        const std::optional<WidgetSnapshot> s = WidgetSnapshot::decode(QByteArray::fromStdString(json));
        ASSERT_TRUE(s);
        const RGB background = *RGB::fromHex(c.background);
        EXPECT_GE(ThemeColors::contrastRatio(s->theme.foreground, background), 4.5);
        EXPECT_GE(ThemeColors::contrastRatio(s->theme.secondaryForeground, background), 3.0);

        // And so on screen: the digits' ink stands out from the background.
        const QImage image = render(WidgetFamily::systemSmall, *s);
        const WidgetLayout l =
            layoutWidget(WidgetFamily::systemSmall, *s, boundsOf(WidgetFamily::systemSmall), QFontDatabase::families());
        // Intersected with the image, so the pixel scan stays inside it.
        const QRect face = l.cells[0].face.toAlignedRect().intersected(image.rect());
        // A contrast ratio is 1.0 for identical colours, so that is the floor; the loop keeps the
        // highest ratio of any face pixel against the background.
        double best = 1.0;
        for (int y = face.top(); y <= face.bottom(); ++y)
            for (int x = face.left(); x <= face.right(); ++x) {
                const QColor p = image.pixelColor(x, y);
                best = std::max(best, ThemeColors::contrastRatio(RGB{uint8_t(p.red()), uint8_t(p.green()),
                                                                     uint8_t(p.blue())},
                                                                 background));
            }
        // At least one pixel, the digits' ink, must reach 4.5 against the background.
        EXPECT_GE(best, 4.5);
    }
}

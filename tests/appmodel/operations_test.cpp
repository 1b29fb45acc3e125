// The operations the pages and the map call: clock list and design edits,
// clock texts, timer controls, sound choice and preview, and the alarm page's
// texts.

#include <gtest/gtest.h>

#include <QFile>
#include <deque>

#include "PictureFixtures.h"
#include "appmodel/AlarmSummary.h"
#include "appmodel/ModelHarness.h"

using namespace corvane;
using namespace corvane::testing;

namespace {

WorldCity city(const char* name, const char* tz) {
    WorldCity c;
    c.name = QString::fromUtf8(name);
    c.tz = QString::fromUtf8(tz);
    return c;
}

// Gives the zone id of each clock in list order, so one comparison checks both which zones the
// list holds and their order; the starting clock's empty id shows up as an empty string.
QStringList zonesOf(const AppModel& m) {
    QStringList zones;
    for (const ClockEntry& c : m.settings().clocks) zones << c.timeZoneID;
    return zones;
}

}  // namespace

// ---------------------------------------------------------------------------
// Clock list

TEST(ClockList, PresetZonesThenUtcAndTheBoundsOfTheList) {
    ModelHarness h;
    AppModel& m = h.make();
    const QString only = m.settings().clocks[0].id;
    // Removing the only clock must do nothing, so a list never drops below one entry.
    m.removeClock(only);
    ASSERT_EQ(m.settings().clocks.size(), 1u);  // the last clock stays

    // Sixteen additions after the starting clock make 17 clocks. The expected list is the empty
    // local zone, then every preset zone, then two "UTC". For the comparison to hold, presetZones
    // must yield 14 zones (1 + 14 + 2 = 17), and "UTC" is used once the presets run out.
    for (int i = 0; i < 16; ++i) m.addClockInSettings();
    QStringList expected{QString()};
    for (const char* zone : AppModel::presetZones()) expected << QString::fromLatin1(zone);
    expected << QStringLiteral("UTC") << QStringLiteral("UTC");
    EXPECT_EQ(zonesOf(m), expected);

    // Each new id must be upper case and unique; the set of 17 ids catches any repeat. Each new
    // clock also starts with no name and no design fields.
    QSet<QString> ids;
    for (const ClockEntry& c : m.settings().clocks) {
        EXPECT_EQ(c.id, c.id.toUpper());
        EXPECT_TRUE(c.name.isEmpty());
        EXPECT_FALSE(c.dialStyle || c.dialImagePath || c.faceColor);
        ids.insert(c.id);
    }
    EXPECT_EQ(ids.size(), 17);

    while (m.settings().clocks.size() < 24) m.addClock(city("Wien", "Europe/Vienna"));
    // Filling to 24 clocks reaches the limit: adding a city or a preset clock after that must
    // leave the settings exactly as they were.
    const AppSettings full = m.settings();
    m.addClock(city("Graz", "Europe/Vienna"));
    m.addClockInSettings();
    EXPECT_EQ(m.settings(), full);

    // An unknown id is ignored. Removing the starting clock works now, because more than one clock
    // is left, and clockIndex no longer finds it.
    m.removeClock(QStringLiteral("keine-solche-uhr"));
    EXPECT_EQ(m.settings(), full);
    m.removeClock(only);
    EXPECT_EQ(m.settings().clocks.size(), 23u);
    EXPECT_FALSE(m.clockIndex(only));
}

// Three clocks already use Tokyo, New York and London. The next two presets must skip them, so the
// clocks appended after the three written ones get Sydney and Los Angeles.
TEST(ClockList, ThePresetSkipsZonesInUse) {
    ModelHarness h;
    AppSettings s = ModelHarness::quietSettings();
    s.clocks.clear();
    for (const char* zone : {"Asia/Tokyo", "America/New_York", "Europe/London"}) {
        ClockEntry c = ClockEntry::makeNew();
        c.timeZoneID = QString::fromLatin1(zone);
        s.clocks.push_back(c);
    }
    h.writeSettings(s);
    AppModel& m = h.make();
    m.addClockInSettings();
    m.addClockInSettings();
    EXPECT_EQ(zonesOf(m).mid(3), (QStringList{"Australia/Sydney", "America/Los_Angeles"}));
}

// A city's name is stored only when it differs from what the zone already shows. The cases show
// the last part of the zone id is compared with underscores read as spaces. "Buenos Aires" matches
// "America/Argentina/Buenos_Aires", while "New_York", written with the underscore, is kept as
// given.
TEST(ClockList, CityNameIsKeptOnlyWhenTheZoneDoesNotSayIt) {
    struct Case {
        const char* name;
        const char* tz;
        const char* stored;
    } const cases[] = {
        {"Tokyo", "Asia/Tokyo", ""},
        {"New York", "America/New_York", ""},
        {"Buenos Aires", "America/Argentina/Buenos_Aires", ""},
        {"UTC", "UTC", ""},
        {"Neu-Delhi", "Asia/Kolkata", "Neu-Delhi"},
        {"New_York", "America/New_York", "New_York"},
        {"München", "Europe/Berlin", "München"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(AppModel::clockNameForCity(city(c.name, c.tz)), QString::fromUtf8(c.stored)) << c.name;

    ModelHarness h;
    AppModel& m = h.make();
    // addClock runs the same rule, so a name the zone does not say, like Neu-Delhi for
    // Asia/Kolkata, ends up in the new clock.
    m.addClock(city("Neu-Delhi", "Asia/Kolkata"));
    const ClockEntry& added = m.settings().clocks.back();
    EXPECT_EQ(added.timeZoneID, QStringLiteral("Asia/Kolkata"));
    EXPECT_EQ(added.name, QStringLiteral("Neu-Delhi"));
}

TEST(ClockList, ReplaceAndMoveKeepIdentityAndDesign) {
    ModelHarness h;
    AppSettings s = ModelHarness::quietSettings();
    for (const char* zone : {"Asia/Tokyo", "Europe/Paris"}) {
        ClockEntry c = ClockEntry::makeNew();
        c.timeZoneID = QString::fromLatin1(zone);
        s.clocks.push_back(c);
    }
    // Index 1 is the Tokyo clock, right after the clock the quiet settings bring. It gets a name
    // and a design, so the test can show that replacing its city keeps the design.
    s.clocks[1].name = QStringLiteral("Büro");
    s.clocks[1].dialStyle = DialStyle::roman;
    s.clocks[1].faceColor = QStringLiteral("#102030");
    h.writeSettings(s);
    AppModel& m = h.make();
    const QString a = m.settings().clocks[0].id, b = m.settings().clocks[1].id, c = m.settings().clocks[2].id;

    // settingsChanged fires twice for one replace, once for the zone and once for the name. Here
    // the name is cleared, because "New York" matches its zone.
    int changes = 0;
    QObject::connect(&m, &AppModel::settingsChanged, [&] { ++changes; });
    m.replaceClock(b, city("New York", "America/New_York"));
    EXPECT_EQ(changes, 2);  // zone, then name
    const ClockEntry& replaced = m.settings().clocks[1];
    EXPECT_EQ(replaced.id, b);
    EXPECT_EQ(replaced.timeZoneID, QStringLiteral("America/New_York"));
    EXPECT_TRUE(replaced.name.isEmpty());
    EXPECT_EQ(replaced.dialStyle, DialStyle::roman);
    EXPECT_EQ(replaced.faceColor, QStringLiteral("#102030"));

    // Each of these calls must be a no-op: an unknown id, moving the first clock up, moving the
    // last clock down, and an offset past the end.
    const AppSettings before = m.settings();
    m.replaceClock(QStringLiteral("fehlt"), city("Wien", "Europe/Vienna"));
    m.moveClock(a, -1);
    m.moveClock(c, +1);
    m.moveClock(QStringLiteral("fehlt"), 1);
    m.moveClock(a, 5);
    EXPECT_EQ(m.settings(), before);

    // The expected order holds only if a move swaps the clock with the one at the target index.
    // a,b,c becomes b,a,c, then c at index 2 swaps with index 0, giving c,a,b. A remove-and-insert
    // move would give c,b,a instead.
    m.moveClock(a, +1);
    m.moveClock(c, -2);
    QStringList order;
    for (const ClockEntry& e : m.settings().clocks) order << e.id;
    EXPECT_EQ(order, (QStringList{c, a, b}));
}

// ---------------------------------------------------------------------------
// Clock design

TEST(ClockDesign, StyleResetCopyAndSharedStyle) {
    ModelHarness h;
    AppSettings s = ModelHarness::quietSettings();
    s.clocks.push_back(ClockEntry::makeNew());
    s.clocks[0].dialStyle = DialStyle::modern;
    s.clocks[0].dialImagePath = QStringLiteral("/bilder/a.png");
    s.clocks[0].faceColor = QStringLiteral("#ABCDEF");
    s.useCustomDial = true;
    h.writeSettings(s);
    AppModel& m = h.make();
    const QString first = m.settings().clocks[0].id, second = m.settings().clocks[1].id;

    // Copying the design takes style, own image and face colour over to the other clock, while its
    // id and zone stay its own.
    m.applyDesignToAllClocks(first);
    EXPECT_EQ(m.settings().clocks[1].dialStyle, DialStyle::modern);
    EXPECT_EQ(m.settings().clocks[1].dialImagePath, QStringLiteral("/bilder/a.png"));
    EXPECT_EQ(m.settings().clocks[1].faceColor, QStringLiteral("#ABCDEF"));

    // The same style again still drops the own image.
    m.setClockDialStyle(second, DialStyle::modern);
    EXPECT_EQ(m.settings().clocks[1].dialStyle, DialStyle::modern);
    EXPECT_FALSE(m.settings().clocks[1].dialImagePath);
    // Passing no style clears the clock's own style, so it follows the shared one again.
    m.setClockDialStyle(second, std::nullopt);
    EXPECT_FALSE(m.settings().clocks[1].dialStyle);

    // The first clock still has its style, image and colour set, and resetting it is expected to
    // raise three change notifications.
    int changes = 0;
    QObject::connect(&m, &AppModel::settingsChanged, [&] { ++changes; });
    m.resetClockDesign(first);
    EXPECT_EQ(changes, 3);
    const ClockEntry& reset = m.settings().clocks[0];
    EXPECT_FALSE(reset.dialStyle || reset.dialImagePath || reset.faceColor);

    // Every design call with an unknown id must leave the settings unchanged.
    const AppSettings before = m.settings();
    m.resetClockDesign(QStringLiteral("fehlt"));
    m.applyDesignToAllClocks(QStringLiteral("fehlt"));
    m.setClockDialStyle(QStringLiteral("fehlt"), DialStyle::dots);
    m.setClockFaceColor(QStringLiteral("fehlt"), QStringLiteral("#000000"));
    EXPECT_EQ(m.settings(), before);

    m.setClockFaceColor(second, QStringLiteral("#112233"));
    m.setClockFaceColor(second, std::nullopt);
    EXPECT_FALSE(m.settings().clocks[1].faceColor);

    // Choosing a drawn style for all clocks also switches the shared custom image off.
    m.setDialStyle(DialStyle::night);
    EXPECT_EQ(m.settings().dialStyle, DialStyle::night);
    EXPECT_FALSE(m.settings().useCustomDial);
}

TEST(ClockDesign, MissingSharedImageWarnsAndEachClockShowsTheRightImage) {
    ModelHarness h;
    const QString png = h.dir.path() + QStringLiteral("/dial.png");
    QImage red(8, 8, QImage::Format_RGB32);
    red.fill(Qt::red);
    ASSERT_TRUE(red.save(png));
    AppSettings s = ModelHarness::quietSettings();
    s.clocks.push_back(ClockEntry::makeNew());
    s.clocks.push_back(ClockEntry::makeNew());
    // Clock 0 has no design of its own and falls back to the shared image; clock 1 has its own
    // image; clock 2 has its own drawn style, so it gets no image at all.
    s.clocks[1].dialImagePath = png;
    s.clocks[2].dialStyle = DialStyle::dots;
    s.useCustomDial = true;
    s.dialImagePath = png;
    h.writeSettings(s);
    AppModel& m = h.make();
    ModelHarness::settle();

    EXPECT_FALSE(m.dialImageWarning());
    ASSERT_TRUE(m.clockImage(m.settings().clocks[0]));   // the shared image
    ASSERT_TRUE(m.clockImage(m.settings().clocks[1]));   // its own
    EXPECT_FALSE(m.clockImage(m.settings().clocks[2]));  // its own drawn style

    const QString warning = QStringLiteral("Bilddatei nicht gefunden – das gewählte Design wird angezeigt.");
    // Each kind of broken shared path gives the same warning: a path that is unset, an empty path,
    // and a path to a file that does not exist.
    for (const std::optional<QString>& path :
         {std::optional<QString>(), std::optional<QString>(QString()), std::optional<QString>(png + "x")}) {
        m.editSettings([&](AppSettings& next) { next.dialImagePath = path; });
        ModelHarness::settle();  // a path is looked at off this thread
        EXPECT_EQ(m.dialImageWarning(), warning);
    }
    // With the custom dial switched off, a bad path no longer matters, so the warning goes away.
    m.editSettings([](AppSettings& next) { next.useCustomDial = false; });
    EXPECT_FALSE(m.dialImageWarning());
}

TEST(ClockDesign, ChoosingImagesImportsAndAFailedImportIsShown) {
    ModelHarness h;
    FakeChooser* answers = &h.fakeChooser();
    AppSettings s = ModelHarness::quietSettings();
    s.clocks.push_back(ClockEntry::makeNew());
    s.clocks[1].dialStyle = DialStyle::roman;
    s.dialStyle = DialStyle::elegant;
    h.writeSettings(s);
    AppModel& m = h.make();
    const QString plain = m.settings().clocks[0].id, styled = m.settings().clocks[1].id;
    const QString picked = h.dir.path() + QStringLiteral("/Mein Bild.png");
    ASSERT_TRUE(test::solid(QImage::Format_RGB32, Qt::darkCyan).save(picked));

    const AppSettings before = m.settings();
    // The fake chooser has no answers yet, so the pick counts as cancelled. The test then looks at
    // the title, patterns and filters it was called with.
    m.chooseDialImage(plain);  // cancelled
    EXPECT_EQ(m.settings(), before);
    EXPECT_EQ(answers->titles.back(), QStringLiteral("Zifferblatt-Bild für diese Uhr auswählen"));

    EXPECT_EQ(answers->patterns.back(), (QStringList{QStringLiteral("*.jpg"), QStringLiteral("*.jpeg"),
                                                     QStringLiteral("*.png"), QStringLiteral("*.heic"),
                                                     QStringLiteral("*.heif")}));
    EXPECT_EQ(answers->requests.back().nameFilters,
              (QStringList{QStringLiteral("Bilder (*.jpg *.jpeg *.png *.heic *.heif)"),
                           QStringLiteral("Alle Dateien (*)")}));
    // The start folder must equal the one FileRequest::images gives with empty arguments.
    EXPECT_EQ(answers->requests.back().startFolder, FileRequest::images(QString(), {}).startFolder);

    // Picking a file that does not exist makes the background copy fail. The settings stay
    // unchanged, and the error is reported through lastError with the "übernommen" prefix.
    answers->answers = {h.dir.path() + QStringLiteral("/weg.png")};
    m.chooseDialImage(plain);
    ModelHarness::settle();  // the copy is made off the main thread
    EXPECT_EQ(m.settings(), before);
    ASSERT_TRUE(m.settingsService().lastError());
    EXPECT_TRUE(m.settingsService().lastError()->startsWith(
        QStringLiteral("Datei konnte nicht übernommen werden: ")));

    // Two answers are queued, one for each of the next two per-clock picks.
    answers->answers = {picked, picked};
    m.chooseDialImage(plain);
    ModelHarness::settle();
    const ClockEntry& a = m.settings().clocks[0];
    ASSERT_TRUE(a.dialImagePath);
    EXPECT_TRUE(a.dialImagePath->startsWith(h.mediaFolder() + QStringLiteral("/zifferblatt")));
    EXPECT_TRUE(QFile::exists(*a.dialImagePath));
    EXPECT_EQ(a.dialStyle, DialStyle::elegant);  // the global style becomes its own
    m.chooseDialImage(styled);
    ModelHarness::settle();
    EXPECT_TRUE(m.settings().clocks[1].dialImagePath);
    // A clock that already has its own style keeps it, instead of taking over the global elegant
    // style.
    EXPECT_EQ(m.settings().clocks[1].dialStyle, DialStyle::roman);

    // Picking a shared image copies it into the media folder and turns useCustomDial on. The
    // chooser's title differs from the per-clock one.
    answers->answers = {picked};
    m.chooseSharedDialImage();
    ModelHarness::settle();
    EXPECT_EQ(answers->titles.back(), QStringLiteral("Zifferblatt-Bild auswählen"));
    ASSERT_TRUE(m.settings().dialImagePath);
    EXPECT_TRUE(QFile::exists(*m.settings().dialImagePath));
    EXPECT_TRUE(m.settings().useCustomDial);

    // A chooser for an unknown clock is not even shown.
    const std::size_t shown = answers->titles.size();
    m.chooseDialImage(QStringLiteral("fehlt"));
    EXPECT_EQ(answers->titles.size(), shown);
}

// ---------------------------------------------------------------------------
// Clock texts

TEST(ClockTexts, OffsetsTitlesSubtitlesAndWorldTime) {
    // The cases use a fixed winter instant, so that New York is on standard time (UTC−5). Negative
    // offsets use the minus sign U+2212, and a whole-hour offset drops ":00". In the last case,
    // 5*3600+59 = 18059 s, which is 5 h 0 min 59 s; the seconds are cut and the zero minutes are
    // omitted, giving "UTC+5".
    const QDateTime winter(QDate(2026, 1, 15), QTime(12, 0), Qt::UTC);
    struct Case {
        QTimeZone zone;
        const char* text;
    } const cases[] = {
        {QTimeZone("UTC"), "UTC+0"},
        {QTimeZone("Asia/Kolkata"), "UTC+5:30"},
        {QTimeZone("America/St_Johns"), "UTC\u22123:30"},
        {QTimeZone("Asia/Kathmandu"), "UTC+5:45"},
        {QTimeZone("America/New_York"), "UTC\u22125"},
        {QTimeZone(5 * 3600 + 59), "UTC+5"},  // seconds below a minute are dropped
    };
    for (const Case& c : cases)
        EXPECT_EQ(AppModel::utcOffsetText(winter, c.zone), QString::fromUtf8(c.text)) << c.text;

    ModelHarness h;  // Tuesday 10 March 2026, 05:59:50 UTC, computer in Berlin
    AppModel& m = h.make();
    ClockEntry clock = ClockEntry::makeNew();
    // With no name and no zone, the title is "Ortszeit" plus the city of the computer's zone.
    EXPECT_EQ(m.clockTitle(clock), QStringLiteral("Ortszeit · Berlin"));
    // A name of only whitespace counts as no name, so the zone city is used, with its underscore
    // read as a space. A real name is trimmed.
    clock.name = QStringLiteral("  \t ");
    clock.timeZoneID = QStringLiteral("America/Sao_Paulo");
    EXPECT_EQ(m.clockTitle(clock), QStringLiteral("Sao Paulo"));
    clock.name = QStringLiteral(" Oma ");
    EXPECT_EQ(m.clockTitle(clock), QStringLiteral("Oma"));

    clock.timeZoneID = QStringLiteral("Asia/Tokyo");
    const QString tokyoName = timeZoneGenericName(QStringLiteral("Asia/Tokyo"));
    ASSERT_FALSE(tokyoName.isEmpty());
    EXPECT_EQ(m.clockTexts(clock, false), tokyoName + QStringLiteral(" · UTC+9"));
    // With the date requested, the text adds the German short weekday and date for Tokyo, where it
    // is already 10 March.
    EXPECT_EQ(m.clockTexts(clock, true), tokyoName + QStringLiteral(" · UTC+9 · Di., 10. März"));
    clock.timeZoneID.clear();
    const QString berlin = timeZoneGenericName(QStringLiteral("Europe/Berlin")) + " · UTC+1";
    EXPECT_EQ(m.clockTexts(clock, false), berlin);
    // A zone the system does not know reads as the computer's; the local
    // clock follows the computer to another zone.
    ClockEntry lost = clock;
    lost.timeZoneID = QStringLiteral("Mars/Olympus_Mons");
    EXPECT_EQ(m.clockTexts(lost, false), berlin);
    // After the computer moves to Tokyo, both the local clock and the clock with the unknown zone
    // follow it.
    h.zones.setZone(QTimeZone("Asia/Tokyo"));
    EXPECT_EQ(m.clockTexts(clock, false), tokyoName + QStringLiteral(" · UTC+9"));
    EXPECT_EQ(m.clockTexts(lost, false), tokyoName + QStringLiteral(" · UTC+9"));
    h.zones.setZone(QTimeZone("Europe/Berlin"));

    // One formatter per zone and pattern: neither may stand in for the other.
    // (New York has been on summer time since 8 March.)
    const QTimeZone tokyo("Asia/Tokyo"), newYork("America/New_York");
    // At 05:59:50 UTC, Tokyo (+9) reads 14:59:50 and New York on summer time (−4) reads 01:59.
    // Tokyo "HH:mm" is asked again last, so a formatter stored for one zone or pattern cannot
    // stand in for another.
    EXPECT_EQ(m.worldTimeText(m.now(), tokyo, QStringLiteral("HH:mm")), QStringLiteral("14:59"));
    EXPECT_EQ(m.worldTimeText(m.now(), tokyo, QStringLiteral("mm:ss")), QStringLiteral("59:50"));
    EXPECT_EQ(m.worldTimeText(m.now(), newYork, QStringLiteral("HH:mm")), QStringLiteral("01:59"));
    EXPECT_EQ(m.worldTimeText(m.now(), tokyo, QStringLiteral("HH:mm")), QStringLiteral("14:59"));
}

/*
 * Tests the settings value types in memory: the text forms of each enum, the values a fresh
 * AppSettings starts with, setters that clamp, the weekday set, the time-zone fallback of a clock,
 * and what AppSettings::normalize repairs or leaves alone. Each test builds its own values from
 * AppSettings::defaults() or default-constructed records, so no test depends on another. The only
 * things shared are the single list that AlarmSettings::defaultAlarms() returns and the installed
 * font families that QFontDatabase reports.
 */
#include <gtest/gtest.h>

#include <QFontDatabase>
#include <QSet>
#include <cmath>
#include <limits>
#include <vector>

#include "model/Settings.h"
#include "platform/TimeZones.h"

using namespace corvane;
using namespace Qt::StringLiterals;

namespace {

// Checks one enum both ways. allCases<E>() must list the cases in the same order as texts,
// rawValue must give each text, and fromRawValue must parse each text back to its case. The size
// is asserted first, so a missing or extra case stops the check before the loop indexes past
// either vector.
template <typename E>
void expectTextValues(const std::vector<const char*>& texts) {
    const auto& cases = allCases<E>();
    ASSERT_EQ(cases.size(), texts.size());
    for (std::size_t i = 0; i < cases.size(); ++i) {
        EXPECT_EQ(rawValue(cases[i]), QString::fromLatin1(texts[i]));
        EXPECT_EQ(fromRawValue<E>(QString::fromLatin1(texts[i])), cases[i]);
    }
}

}  // namespace

// The i-th text pairs with the i-th declared case. Reordering the enum's cases or the text list
// fails here, and so does renaming a stored text.
TEST(SettingsEnums, TextValuesInDeclarationOrderAndBack) {
    expectTextValues<ClockDisplayMode>({"Digital", "Analog"});
    expectTextValues<ThemeMode>({"Dark", "Light", "System", "Dusk"});
    expectTextValues<DialStyle>(
        {"Classic", "Minimal", "Roman", "Modern", "Dots", "Elegant", "Gradient", "Night"});
    expectTextValues<SoundSource>({"BuiltIn", "System", "CustomFile"});
    expectTextValues<DuskSource>({"Schedule", "Sun"});
    expectTextValues<AlarmSettings::RadioMode>({"randomFavorite", "station", "lastPlayed"});
}

// fromRawValue returns an empty optional for anything that is not exactly a raw text. That
// includes other letter case, one blank before or after, the empty string, and a display name such
// as "Klassisch".
TEST(SettingsEnums, ParsingIsExact) {
    for (const char* text : {"classic", "CLASSIC", " Classic", "Classic ", "", "Klassisch"})
        EXPECT_FALSE(fromRawValue<DialStyle>(QString::fromUtf8(text))) << text;
    EXPECT_FALSE(fromRawValue<AlarmSettings::RadioMode>(u"Station"));
}

// displayName is separate from rawValue. Classic is stored as "Classic" but shown as "Klassisch",
// and the names follow allCases order.
TEST(SettingsEnums, DialStyleDisplayNames) {
    const std::vector<QString> names{u"Klassisch"_s, u"Minimal"_s, u"Römisch"_s,     u"Modern"_s,
                                     u"Punkte"_s,    u"Elegant"_s, u"Farbverlauf"_s, u"Leuchtziffern"_s};
    std::vector<QString> actual;
    for (DialStyle style : allCases<DialStyle>()) actual.push_back(displayName(style));
    EXPECT_EQ(actual, names);
}

// defaults() builds a new value on each call rather than handing out one shared instance, which is
// why the two clock ids below differ.
TEST(SettingsDefaults, FreshValue) {
    const AppSettings a = AppSettings::defaults();
    const AppSettings b = AppSettings::defaults();
    ASSERT_EQ(a.clocks.size(), 1u);
    ASSERT_EQ(b.clocks.size(), 1u);
    // Each call makes a new clock id: 36 characters, all upper case, and different between the two
    // calls.
    EXPECT_NE(a.clocks[0].id, b.clocks[0].id);
    EXPECT_EQ(a.clocks[0].id, a.clocks[0].id.toUpper());
    EXPECT_EQ(a.clocks[0].id.size(), 36);
    EXPECT_TRUE(a.clocks[0].timeZoneID.isEmpty());
    EXPECT_TRUE(a.clocks[0].name.isEmpty());
    // The per-clock dial style, dial image and face colour are all unset optionals.
    EXPECT_FALSE(a.clocks[0].dialStyle || a.clocks[0].dialImagePath || a.clocks[0].faceColor);

    // The desktop's sans-serif by its generic name, drawn in a family this
    // computer really has.
    EXPECT_EQ(a.fontFamily, u"sans-serif"_s);
    EXPECT_EQ(AppSettings::defaultFontFamily(), a.fontFamily);
    // The predicate answers false for every name, so fontFamilyToDraw cannot rely on it and must
    // map the generic name to a family that QFontDatabase lists.
    const QString drawn = fontFamilyToDraw(a.fontFamily, [](const QString&) { return false; });
    EXPECT_TRUE(QFontDatabase::families().contains(drawn)) << drawn.toStdString();
    EXPECT_EQ(a.fontSize, 120);
    EXPECT_EQ(a.customBackgroundColor, u"#1F3A5F");
    EXPECT_EQ(a.displayMode, ClockDisplayMode::analog);
    EXPECT_EQ(a.theme, ThemeMode::system);
    EXPECT_TRUE(a.useSystemUserName && a.showGreeting && a.showDate && a.smoothSecondHand);
    EXPECT_FALSE(a.useCustomDial || a.useCustomBackground || a.topmost || a.showWorldMap);
    EXPECT_FALSE(a.windowLeft || a.windowTop || a.windowWidth || a.windowHeight || a.dialImagePath);
    // The dusk settings equal a default-constructed DuskSettings. Alarms and countdowns equal the
    // shared default slots.
    EXPECT_EQ(a.dusk, DuskSettings{});
    EXPECT_EQ(a.alarms, AlarmSettings::defaultAlarms());
    EXPECT_EQ(a.countdowns, CountdownSettings::defaultCountdowns());

    // Apart from the clock identifier two fresh values are the same.
    AppSettings c = b;
    // Giving the copy of b the id of a makes the ids equal. Comparing with a then proves that
    // operator== covers every other field and that all of them match.
    c.clocks[0].id = a.clocks[0].id;
    EXPECT_EQ(a, c);
}

TEST(SettingsDefaults, AlarmAndCountdownSlots) {
    struct Slot {
        qint64 hour, minute;
        const char* sound;
    };
    const std::vector<Slot> alarmSlots{
        // The freedesktop sound theme's files: the defaults exist on a Linux desktop.
        {7, 0, "alarm-clock-elapsed.oga"}, {8, 30, "bell.oga"}, {6, 30, "message.oga"},
        {9, 0, "phone-incoming-call.oga"}};
    const auto& alarms = AlarmSettings::defaultAlarms();
    ASSERT_EQ(alarms.size(), alarmSlots.size());
    // Both calls return the same address, so the list is built once and handed out by reference.
    EXPECT_EQ(&alarms, &AlarmSettings::defaultAlarms());  // built once
    for (std::size_t i = 0; i < alarms.size(); ++i) {
        const AlarmSettings& a = alarms[i];
        EXPECT_EQ(a.hour, alarmSlots[i].hour);
        EXPECT_EQ(a.minute, alarmSlots[i].minute);
        // Each alarm slot plays a named system sound at volume 80, the third field empty and the
        // fifth true. The two countdown slots below set that fifth field to false.
        EXPECT_EQ(a.sound, (SoundSettings{
                               SoundSource::system, QString::fromLatin1(alarmSlots[i].sound), {}, 80, true}));
        // No default alarm is enabled or wakes with the radio, and none names a station.
        EXPECT_FALSE(a.isEnabled || a.wakeWithRadio || a.radioStationUUID || a.radioStationName);
        EXPECT_EQ(a.weekdays, AlarmSettings::allWeekdays());
        EXPECT_EQ(a.radioMode, AlarmSettings::RadioMode::randomFavorite);
        EXPECT_EQ(a.fadeSeconds, 0);
        EXPECT_EQ(a.radioVolume, 100);
    }

    // Two countdown slots: 900 seconds (15 minutes) and 300 seconds (5 minutes), each with its own
    // system sound.
    const auto& countdowns = CountdownSettings::defaultCountdowns();
    ASSERT_EQ(countdowns.size(), 2u);
    EXPECT_EQ(countdowns[0],
              (CountdownSettings{900, SoundSettings{SoundSource::system, u"complete.oga"_s, {}, 80, false}}));
    EXPECT_EQ(countdowns[1],
              (CountdownSettings{300, SoundSettings{SoundSource::system, u"alarm-clock-elapsed.oga"_s, {}, 80, false}}));
}

// usesRadio is true only when wakeWithRadio is set, and then only if the mode is not station or a
// non-empty station UUID is present. Station mode with no UUID, or with an empty one, counts as no
// radio.
TEST(AlarmSettings, UsesRadio) {
    using M = AlarmSettings::RadioMode;
    struct Case {
        bool wake;
        M mode;
        std::optional<QString> station;
        bool expected;
    };
    const std::vector<Case> cases{
        {false, M::randomFavorite, {}, false}, {false, M::station, u"abc"_s, false},
        {true, M::randomFavorite, {}, true},   {true, M::lastPlayed, {}, true},
        {true, M::station, {}, false},         {true, M::station, u""_s, false},
        {true, M::station, u"abc"_s, true},
    };
    // Each case sets all three fields on a fresh alarm, so no value carries over from the previous
    // case.
    for (const Case& c : cases) {
        AlarmSettings alarm;
        alarm.wakeWithRadio = c.wake;
        alarm.radioMode = c.mode;
        alarm.radioStationUUID = c.station;
        EXPECT_EQ(alarm.usesRadio(), c.expected) << c.wake << " " << rawValue(c.mode).toStdString() << " "
                                                 << c.station.value_or(u"<none>"_s).toStdString();
    }
}

// WeekdaySet keeps only the values 1 to 7, keeps each once and iterates in ascending order. For
// example {3, 1, 3, 0, 8, -1, 7} becomes {1, 3, 7}, size 3. Equality ignores the order the values
// were given in.
TEST(WeekdaySet, IsAValueSetOfOneToSeven) {
    WeekdaySet days{3, 1, 3, 0, 8, -1, 7};
    EXPECT_EQ(days.size(), 3u);
    std::vector<int> listed(days.begin(), days.end());
    EXPECT_EQ(listed, (std::vector<int>{1, 3, 7}));
    EXPECT_TRUE(days.contains(3));
    EXPECT_FALSE(days.contains(0) || days.contains(8) || days.contains(2));
    EXPECT_EQ(days, (WeekdaySet{7, 3, 1}));
    days.erase(3);
    EXPECT_NE(days, (WeekdaySet{7, 3, 1}));
    EXPECT_TRUE(WeekdaySet{}.empty());
    // An empty set has begin equal to end, so a range loop over it runs zero times.
    EXPECT_EQ(WeekdaySet{}.begin(), WeekdaySet{}.end());
    EXPECT_EQ(AlarmSettings::allWeekdays().size(), 7u);
}

// timeZone() falls back to the current zone of SystemTimeZoneProvider for an empty id and for an
// id the zone database does not know.
TEST(ClockEntry, TimeZoneFallsBackToTheSystemZone) {
    const QTimeZone system = SystemTimeZoneProvider::instance().current();
    ClockEntry clock;
    EXPECT_EQ(clock.timeZone(), system);
    clock.timeZoneID = u"Mars/Olympus_Mons"_s;
    EXPECT_EQ(clock.timeZone(), system);
    clock.timeZoneID = u"Asia/Tokyo"_s;
    EXPECT_EQ(clock.timeZone().id(), QByteArray("Asia/Tokyo"));
    // A link of the zone database is a zone the system knows.
    clock.timeZoneID = u"Europe/Kiev"_s;
    // The linked name is kept as given: the zone reports "Europe/Kiev", not the name the link
    // points to.
    EXPECT_TRUE(clock.timeZone().isValid());
    EXPECT_EQ(clock.timeZone().id(), QByteArray("Europe/Kiev"));
}

// Under IEEE rules NaN never equals NaN, so DuskSettings equality must treat two NaN coordinates
// as equal. A copy holding NaN equals its source, while 0 or infinity in its place makes the two
// unequal.
TEST(DuskSettings, NotANumberCoordinateEqualsItself) {
    DuskSettings a;
    a.latitude = std::numeric_limits<double>::quiet_NaN();
    DuskSettings b = a;
    EXPECT_EQ(a, b);
    b.latitude = 0;
    EXPECT_NE(a, b);
    b = a;
    b.longitude = std::numeric_limits<double>::infinity();
    EXPECT_NE(a, b);
}

// The setters clamp instead of rejecting: hours to 0..23, minutes to 0..59, the transition to at
// most 240 minutes, and the fade to 0..600 seconds. So 24 becomes 23, -1 becomes 0 and 60 becomes
// 59.
TEST(Setters, ClampOnAssignment) {
    DuskSettings dusk;
    dusk.setDayStartHour(24);
    dusk.setDayStartMinute(-1);
    dusk.setNightStartHour(-5);
    dusk.setNightStartMinute(60);
    dusk.setTransitionMinutes(241);
    EXPECT_EQ(dusk.dayStartHour, 23);
    EXPECT_EQ(dusk.dayStartMinute, 0);
    EXPECT_EQ(dusk.nightStartHour, 0);
    EXPECT_EQ(dusk.nightStartMinute, 59);
    EXPECT_EQ(dusk.transitionMinutes, 240);

    AlarmSettings alarm;
    alarm.setFadeSeconds(601);
    EXPECT_EQ(alarm.fadeSeconds, 600);
    alarm.setFadeSeconds(-3);
    EXPECT_EQ(alarm.fadeSeconds, 0);
    alarm.setFadeSeconds(42);
    EXPECT_EQ(alarm.fadeSeconds, 42);
}

// --------------------------------------------------------------------------
// normalize()

TEST(Normalize, FontFamily) {
    struct Case {
        QString in, out;
    };
    // here is the generic default family, so blank input is expected to turn into it.
    const QString here = AppSettings::defaultFontFamily();
    ASSERT_EQ(here, u"sans-serif"_s);
    const QStringList installed = QFontDatabase::families();
    ASSERT_FALSE(installed.isEmpty());
    // The last installed family shows that an installed name passes through just as an uninstalled
    // one does.
    const QString otherInstalled = installed.back();
    // Input made only of blanks (spaces, tabs, CR, LF) becomes the default. Anything with a
    // visible character is kept exactly, including surrounding blanks and the letter case.
    std::vector<Case> cases{
        {u""_s, here},
        {u"   "_s, here},
        {u" \t "_s, here},
        {u"\n"_s, here},
        {u" \r\n\t"_s, here},
        {u" Avenir Next "_s, u" Avenir Next "_s},  // kept as typed, blanks included
        {u"Menlo\n"_s, u"Menlo\n"_s},
        {u"Futura"_s, u"Futura"_s},  // a user's choice stays, installed or not
        {otherInstalled, otherInstalled},
        {u"helvetica neue"_s, u"helvetica neue"_s},
        // The other system's default stays as it was stored, installed or
        // not: only the windows, which can ask the font database, draw it
        // as this desktop's sans-serif where it is missing.
        {u"Helvetica Neue"_s, u"Helvetica Neue"_s},
        {u"Sans Serif"_s, u"Sans Serif"_s},
    };
    // Each case starts from fresh defaults and runs both normalizeFontFamily alone and the full
    // normalize, which must agree.
    for (const Case& c : cases) {
        AppSettings s = AppSettings::defaults();
        s.fontFamily = c.in;
        s.normalizeFontFamily();
        EXPECT_EQ(s.fontFamily, c.out) << "normalizeFontFamily of '" << c.in.toStdString() << "'";
        s.fontFamily = c.in;
        s.normalize();
        EXPECT_EQ(s.fontFamily, c.out) << "normalize of '" << c.in.toStdString() << "'";
    }
}

// The size is rounded to the nearest integer, with halves going up (100.5 becomes 101), and then
// clamped to 24..320: 23.4 becomes 24, 320.6 becomes 320 and 1e300 becomes 320. A negative half is
// clamped as well, so -100.5 becomes 24. Infinity and NaN are not clamped but reset to the default
// 120.
TEST(Normalize, FontSize) {
    const double inf = std::numeric_limits<double>::infinity();
    const std::vector<std::pair<double, double>> cases{
        {23.4, 24},   {320.6, 320}, {100.5, 101}, {100.4, 100}, {24, 24},    {320, 320},
        {-100.5, 24}, {0, 24},      {1e300, 320}, {inf, 120},   {-inf, 120}, {std::nan(""), 120},
    };
    for (const auto& [in, out] : cases) {
        AppSettings s = AppSettings::defaults();
        s.fontSize = in;
        s.normalize();
        EXPECT_EQ(s.fontSize, out) << in;
    }
}

// A colour that parses is kept exactly as written, even without '#' or with surrounding blanks.
// "blue", the empty string and the five-digit "#12345" are replaced by the default "#1F3A5F".
TEST(Normalize, BackgroundColour) {
    const std::vector<std::pair<QString, QString>> cases{
        {u"1f3a5f"_s, u"1f3a5f"_s},  // parseable: stays as written
        {u"  #abc "_s, u"  #abc "_s}, {u"blue"_s, u"#1F3A5F"_s},
        {u""_s, u"#1F3A5F"_s},        {u"#12345"_s, u"#1F3A5F"_s},
    };
    for (const auto& [in, out] : cases) {
        AppSettings s = AppSettings::defaults();
        s.customBackgroundColor = in;
        s.normalize();
        EXPECT_EQ(s.customBackgroundColor, out) << in.toStdString();
    }
}

// normalize fixes the list lengths at four alarms and two countdowns. Longer lists lose entries
// from the end; shorter ones are filled from the default slot at the same index.
TEST(Normalize, AlarmAndCountdownSlots) {
    const auto& defaultAlarms = AlarmSettings::defaultAlarms();
    AlarmSettings own;
    own.hour = 5;
    own.isEnabled = true;

    AppSettings s = AppSettings::defaults();
    s.alarms = {own, own, own, own, own};
    s.countdowns = {CountdownSettings{1, {}}, CountdownSettings{2, {}}, CountdownSettings{3, {}}};
    s.normalize();
    // Five alarms become the first four, unchanged.
    EXPECT_EQ(s.alarms, std::vector<AlarmSettings>(4, own));
    ASSERT_EQ(s.countdowns.size(), 2u);
    // The second countdown keeps its duration of 2, so the extra entry came off the end.
    EXPECT_EQ(s.countdowns[1].durationSeconds, 2);

    s.alarms = {own};
    s.countdowns = {};
    s.normalize();
    // A single own alarm keeps slot 0, and slots 1 to 3 come from the defaults. An empty countdown
    // list becomes both default slots.
    EXPECT_EQ(s.alarms,
              (std::vector<AlarmSettings>{own, defaultAlarms[1], defaultAlarms[2], defaultAlarms[3]}));
    EXPECT_EQ(s.countdowns, CountdownSettings::defaultCountdowns());
}

// An empty clock list gets one new clock with an id and no zone.
TEST(Normalize, ClockListLengthAndIdentifiers) {
    AppSettings s = AppSettings::defaults();
    s.clocks.clear();
    s.normalize();
    ASSERT_EQ(s.clocks.size(), 1u);
    EXPECT_FALSE(s.clocks[0].id.isEmpty());
    EXPECT_TRUE(s.clocks[0].timeZoneID.isEmpty());

    s.clocks.clear();
    // Thirty clocks with ids "0" to "29" are cut to the first 24, so the last remaining id is
    // "23".
    for (int i = 0; i < 30; ++i) s.clocks.push_back(ClockEntry{QString::number(i), {}, {}, {}, {}, {}});
    s.normalize();
    ASSERT_EQ(s.clocks.size(), 24u);
    EXPECT_EQ(s.clocks.back().id, u"23");

    // The first holder of an id keeps it, also an empty one; later holders
    // get fresh, different identifiers.
    s.clocks = {ClockEntry{u"A"_s, u"Asia/Tokyo"_s, u"eins"_s, {}, {}, {}},
                ClockEntry{u"A"_s, {}, {}, {}, {}, {}},
                ClockEntry{u""_s, {}, {}, {}, {}, {}},
                ClockEntry{u"A"_s, {}, {}, {}, {}, {}},
                ClockEntry{u""_s, {}, {}, {}, {}, {}},
                ClockEntry{u"B"_s, {}, {}, {}, {}, {}}};
    // Only later holders of a repeated id get a new one. Entries 0 ("A"), 2 (the first empty id)
    // and 5 ("B") keep theirs, while entries 1, 3 and 4 receive ids distinct from every other.
    s.normalize();
    ASSERT_EQ(s.clocks.size(), 6u);
    EXPECT_EQ(s.clocks[0].id, u"A");
    EXPECT_EQ(s.clocks[0].name, u"eins");
    EXPECT_EQ(s.clocks[2].id, u"");
    EXPECT_EQ(s.clocks[5].id, u"B");
    QSet<QString> ids;
    for (const ClockEntry& c : s.clocks) ids.insert(c.id);
    // Six entries with six distinct ids: the new ids clash neither with one another nor with the
    // ids that were kept.
    EXPECT_EQ(ids.size(), 6);
}

// A font with blanks around it and a size of 48 are already valid. An alarm hour of 99 and a
// transition of 1000 minutes are fields normalize does not touch, so the whole value must compare
// equal afterwards.
TEST(Normalize, LeavesARepairedValueAlone) {
    AppSettings s = AppSettings::defaults();
    s.fontFamily = u" Avenir "_s;
    s.fontSize = 48;
    s.alarms[2].hour = 99;  // not clamped here: reading clamps
    s.dusk.transitionMinutes = 1000;
    const AppSettings before = s;
    s.normalize();
    EXPECT_EQ(s, before);
}

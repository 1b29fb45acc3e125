/*
 * Turns settings enums into the text stored in the file and into German display names, builds the
 * default alarm and countdown slots once, clamps edited fields, and derives clock titles from
 * zones. A loaded AppSettings goes through normalize(), which repairs the font, size, colour, slot
 * counts and clock identifiers so that later code can rely on the ranges the header promises.
 * Padding of short lists draws on defaultAlarms() and defaultCountdowns() slot by slot.
 * localClockTitle() and isLocalClockTitle() share one translated template, so a title written by
 * one is always recognised by the other.
 */
#include "model/Settings.h"

#include "platform/TimeZones.h"

#include <QSet>
#include <algorithm>
#include <cmath>

#include "model/Rgb.h"

#include "platform/Text.h"
#include "platform/Uuid.h"

namespace corvane {

// fromRawValue() matches file text against these strings, so changing one leaves values already
// stored unreadable. The trailing empty return is reached only by a value outside the listed
// cases.
QString rawValue(ClockDisplayMode value) {
    switch (value) {
        case ClockDisplayMode::digital:
            return QStringLiteral("Digital");
        case ClockDisplayMode::analog:
            return QStringLiteral("Analog");
    }
    return {};
}

QString rawValue(ThemeMode value) {
    switch (value) {
        case ThemeMode::dark:
            return QStringLiteral("Dark");
        case ThemeMode::light:
            return QStringLiteral("Light");
        case ThemeMode::system:
            return QStringLiteral("System");
        case ThemeMode::dusk:
            return QStringLiteral("Dusk");
    }
    return {};
}

QString rawValue(DialStyle value) {
    switch (value) {
        case DialStyle::classic:
            return QStringLiteral("Classic");
        case DialStyle::minimal:
            return QStringLiteral("Minimal");
        case DialStyle::roman:
            return QStringLiteral("Roman");
        case DialStyle::modern:
            return QStringLiteral("Modern");
        case DialStyle::dots:
            return QStringLiteral("Dots");
        case DialStyle::elegant:
            return QStringLiteral("Elegant");
        case DialStyle::gradient:
            return QStringLiteral("Gradient");
        case DialStyle::night:
            return QStringLiteral("Night");
    }
    return {};
}

QString rawValue(SoundSource value) {
    switch (value) {
        case SoundSource::builtIn:
            return QStringLiteral("BuiltIn");
        case SoundSource::system:
            return QStringLiteral("System");
        case SoundSource::customFile:
            return QStringLiteral("CustomFile");
    }
    return {};
}

QString rawValue(DuskSource value) {
    switch (value) {
        case DuskSource::schedule:
            return QStringLiteral("Schedule");
        case DuskSource::sun:
            return QStringLiteral("Sun");
    }
    return {};
}

QString rawValue(AlarmSettings::RadioMode value) {
    switch (value) {
        case AlarmSettings::RadioMode::randomFavorite:
            return QStringLiteral("randomFavorite");
        case AlarmSettings::RadioMode::station:
            return QStringLiteral("station");
        case AlarmSettings::RadioMode::lastPlayed:
            return QStringLiteral("lastPlayed");
    }
    return {};
}

// The names go through tr(), apart from the raw values, so renaming one here never touches what
// the file holds.
QString displayName(DialStyle style) {
    switch (style) {
        case DialStyle::classic:
            return tr("Klassisch");
        case DialStyle::minimal:
            return tr("Minimal");
        case DialStyle::roman:
            return tr("Römisch");
        case DialStyle::modern:
            return tr("Modern");
        case DialStyle::dots:
            return tr("Punkte");
        case DialStyle::elegant:
            return tr("Elegant");
        case DialStyle::gradient:
            return tr("Farbverlauf");
        case DialStyle::night:
            return tr("Leuchtziffern");
    }
    return {};
}

// ---------------------------------------------------------------------------

bool AlarmSettings::usesRadio() const {
    // With wakeWithRadio set, randomFavorite and lastPlayed always use the radio; station mode
    // does so only with a non-empty UUID, so station mode with "" gives false.
    if (!wakeWithRadio) return false;
    if (radioMode != RadioMode::station) return true;
    return radioStationUUID.has_value() && !radioStationUUID->isEmpty();
}

void AlarmSettings::setFadeSeconds(qint64 seconds) {
    // For example, 900 is stored as 600 and -5 as 0.
    fadeSeconds = std::clamp<qint64>(seconds, 0, kMaxFadeSeconds);
}

const std::vector<AlarmSettings>& AlarmSettings::defaultAlarms() {
    // The static local is built once, on the first call, and every caller gets a reference to that
    // same vector.
    static const std::vector<AlarmSettings> alarms = [] {
        auto make = [](qint64 hour, qint64 minute, const char* sound) {
            AlarmSettings alarm;
            alarm.hour = hour;
            alarm.minute = minute;
            alarm.sound =
                SoundSettings{SoundSource::system, defaultSoundHere(sound), std::nullopt, 80, true};
            return alarm;
        };
        // The order is the slot order: fitToSlots fills a missing slot n from entry n, so slot 2
        // defaults to 6:30 with Purr.
        return std::vector<AlarmSettings>{make(7, 0, "Glass.aiff"), make(8, 30, "Ping.aiff"),
                                          make(6, 30, "Purr.aiff"), make(9, 0, "Submarine.aiff")};
    }();
    return alarms;
}

const std::vector<CountdownSettings>& CountdownSettings::defaultCountdowns() {
    static const std::vector<CountdownSettings> countdowns = [] {
        auto make = [](qint64 seconds, const char* sound) {
            return CountdownSettings{
                seconds, SoundSettings{SoundSource::system, defaultSoundHere(sound), std::nullopt, 80, false}};
        };
        // Slot 0 is 15 minutes (900 s) and slot 1 is 5 minutes (300 s); unlike the alarms, they
        // play once without looping.
        return std::vector<CountdownSettings>{make(900, "Hero.aiff"), make(300, "Glass.aiff")};
    }();
    return countdowns;
}

void DuskSettings::setDayStartHour(qint64 value) {
    // Each setter clamps rather than rejects, so 25 becomes 23 and -1 becomes 0.
    dayStartHour = std::clamp<qint64>(value, 0, 23);
}
void DuskSettings::setDayStartMinute(qint64 value) {
    dayStartMinute = std::clamp<qint64>(value, 0, 59);
}
void DuskSettings::setNightStartHour(qint64 value) {
    nightStartHour = std::clamp<qint64>(value, 0, 23);
}
void DuskSettings::setNightStartMinute(qint64 value) {
    nightStartMinute = std::clamp<qint64>(value, 0, 59);
}
void DuskSettings::setTransitionMinutes(qint64 value) {
    transitionMinutes = std::clamp<qint64>(value, 0, 240);
}

namespace {
bool sameCoordinate(double a, double b) {
    // NaN never equals NaN under ==, so two NaN coordinates need the extra test to compare equal.
    return a == b || (std::isnan(a) && std::isnan(b));
}
}  // namespace

bool DuskSettings::operator==(const DuskSettings& other) const {
    return source == other.source && dayStartHour == other.dayStartHour &&
           dayStartMinute == other.dayStartMinute && nightStartHour == other.nightStartHour &&
           nightStartMinute == other.nightStartMinute && transitionMinutes == other.transitionMinutes &&
           sameCoordinate(latitude, other.latitude) && sameCoordinate(longitude, other.longitude);
}

ClockEntry ClockEntry::makeNew() {
    // Only the id is fresh; the empty timeZoneID means the clock follows the computer's zone.
    ClockEntry clock;
    clock.id = newUuidText();
    return clock;
}

QTimeZone ClockEntry::timeZone() const {
    // An unknown or empty identifier falls back to the current system zone rather than an invalid
    // QTimeZone.
    if (!timeZoneID.isEmpty()) {
        const QTimeZone zone = zoneForIdentifier(timeZoneID);
        if (zone.isValid()) return zone;
    }
    return SystemTimeZoneProvider::instance().current();
}

QString zoneCityTitle(QStringView zoneID) {
    // lastIndexOf gives -1 without a slash, so +1 keeps the whole text: "UTC" stays "UTC", and
    // "America/Argentina/Buenos_Aires" gives "Buenos Aires".
    QString city = zoneID.mid(zoneID.lastIndexOf(u'/') + 1).toString();
    city.replace(u'_', u' ');
    return city;
}

namespace {
// Left untranslated here; both the builder and the recogniser pass it through tr() at call time,
// so they always use the same form.
const char* const kLocalTitle = "Ortszeit · %1";
}  // namespace

QString localClockTitle(const QString& place) { return tr(kLocalTitle).arg(place); }

QString localClockTitle(const QTimeZone& zone, qint64 atUtcMSecs) {
    const QString id = QString::fromUtf8(zone.id());
    // A zone known only by its offsets goes by a rule ("<+0415>-4:15"),
    // which names no place: its offset does.
    if (!isPlainZoneIdentifier(id)) return localClockTitle(utcOffsetLabel(utcOffsetSecs(zone, atUtcMSecs)));
    return localClockTitle(zoneCityTitle(id));
}

bool isLocalClockTitle(QStringView title) {
    // The form is split around %1: for "Ortszeit · %1", before is "Ortszeit · " and after is
    // empty.
    const QString form = tr(kLocalTitle);
    const qsizetype at = form.indexOf(QLatin1String("%1"));
    if (at < 0) return false;
    const QStringView before = QStringView(form).left(at);
    const QStringView after = QStringView(form).mid(at + 2);
    // The title must be longer than the fixed parts together, so a bare "Ortszeit · " with no
    // place does not count.
    return title.size() > before.size() + after.size() && title.startsWith(before) && title.endsWith(after);
}

// ---------------------------------------------------------------------------

AppSettings AppSettings::defaults() {
    // Unlike a plain AppSettings{}, this always starts with exactly one clock.
    AppSettings settings;
    settings.clocks.push_back(ClockEntry::makeNew());
    return settings;
}

void AppSettings::normalizeFontFamily() {
    // Only the emptiness test ignores surrounding white space, line breaks
    // included (a family of only "\n" names no font); a name typed with a
    // blank at either end is kept exactly as typed.
    //
    // Nothing here may ask the font database: only the GUI thread can, and
    // settings are decoded on the write queue as well. So another system's
    // default ("Helvetica Neue") stays as stored, and the windows draw it as
    // the desktop's sans-serif where it is not installed.
    if (fontFamily.trimmed().isEmpty()) fontFamily = defaultFontFamily();
}

namespace {

template <typename T>
void fitToSlots(std::vector<T>& list, const std::vector<T>& defaults) {
    // Extra entries are dropped; missing ones are copied from the default at the same index, so
    // two stored alarms gain the default slots 2 and 3, while stored entries stay as they are.
    if (list.size() > defaults.size()) list.resize(defaults.size());
    for (std::size_t slot = list.size(); slot < defaults.size(); ++slot) list.push_back(defaults[slot]);
}

}  // namespace

const SoundSettings* AppSettings::soundOf(bool alarm, int index) const {
    // The negative check must come first, since the cast would turn -1 into a huge index.
    if (index < 0) return nullptr;
    const std::size_t i = std::size_t(index);
    if (alarm) return i < alarms.size() ? &alarms[i].sound : nullptr;
    return i < countdowns.size() ? &countdowns[i].sound : nullptr;
}

void AppSettings::normalize() {
    normalizeFontFamily();

    // NaN or infinity falls back to 120; otherwise 23.5 becomes 24, 130.5 becomes 131 and 400
    // becomes 320.
    if (!std::isfinite(fontSize)) {
        fontSize = kDefaultFontSize;
    } else {
        // std::round rounds halves away from zero.
        fontSize = std::clamp(std::round(fontSize), kMinFontSize, kMaxFontSize);
    }

    // A colour text that does not parse is replaced by the default, keeping the header's promise
    // that it always parses.
    if (!RGB::fromHex(customBackgroundColor)) customBackgroundColor = defaultBackgroundColor();

    fitToSlots(alarms, AlarmSettings::defaultAlarms());
    fitToSlots(countdowns, CountdownSettings::defaultCountdowns());

    // Run before the resize, so the list ends with 1...24 entries.
    if (clocks.empty()) clocks.push_back(ClockEntry::makeNew());
    if (clocks.size() > std::size_t(kMaxClocks)) clocks.resize(kMaxClocks);

    // The first clock holding an id keeps it; each later duplicate gets a fresh UUID, so existing
    // references to the first clock still hold.
    QSet<QString> seen;
    seen.reserve(qsizetype(clocks.size()));
    for (ClockEntry& clock : clocks) {
        if (seen.contains(clock.id)) clock.id = newUuidText();
        seen.insert(clock.id);
    }
}

}  // namespace corvane

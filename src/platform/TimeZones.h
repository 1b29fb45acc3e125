#pragma once

#include <QByteArrayView>
#include <QHash>
#include <QString>
#include <QTimeZone>
#include <QtGlobal>

#include <array>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <utility>

namespace corvane {

// QTimeZone reads its identifier as a path below the zoneinfo folder: "../"
// reaches any file on the disk, where a FIFO would block the program for
// good, and an empty identifier is the system's own zone. Identifiers from
// files (settings, catalogue) therefore go through this check: plain names of
// ASCII letters, digits and "_-+.:" in non-empty "/"-separated parts, none of
// them "." or "..".
bool isPlainZoneIdentifier(QStringView id);
// The zone of `id`, or an invalid zone when the identifier is not plain or
// names no zone the system knows.
QTimeZone zoneForIdentifier(QStringView id);

// The zone a name stands for in the system's tz database: a link such as
// "Asia/Calcutta" or "Europe/Kiev" gives the zone it points at
// ("Asia/Kolkata", "Europe/Kyiv"); a zone, or a name the database does not
// know, gives itself. The links are read once, from tzdata.zi below the
// zoneinfo folder; without that file every name stands for itself.
QString canonicalZoneID(const QString& id);
// Every link of that database, from link name to its zone.
const QHash<QString, QString>& zoneLinks();
// The links of a tzdata.zi text, from link name to the zone at the end of
// its chain; a link whose chain leads nowhere is left out.
QHash<QString, QString> zoneLinksFromZi(QByteArrayView text);

// Where the system keeps its zone. Tests point these at folders of their own.
struct SystemZoneFiles {
    QString localtime = QStringLiteral("/etc/localtime");
    QString timezone = QStringLiteral("/etc/timezone");
    QString zoneinfo = QStringLiteral("/usr/share/zoneinfo");
};

// What the environment tells the C library of the zone: TZ, and TZDIR for
// where a zone named by TZ lies; each absent when not set.
struct ZoneEnvironment {
    std::optional<QByteArray> tz;
    std::optional<QByteArray> tzdir;

    // Of this process. The environment is safe to read only on the thread
    // that may change it.
    static ZoneEnvironment ofProcess();
    bool operator==(const ZoneEnvironment&) const = default;
};

// The computer's zone as the C library reads it: TZ first (a file of the
// zone database, any file by its path, else a rule such as "JST-9"), else
// /etc/localtime, through every link on its way; no such file, or one it
// cannot read, is UTC. /etc/timezone names nothing by itself.
struct LocalZone {
    QTimeZone zone;  // always valid
    // The zone database's name for it: where a link leads into the
    // database, else the database file with the same data (a copy), else
    // /etc/timezone's or `previous` where it gives the same offsets (a copy
    // from another release of the database); "UTC" where the C library
    // shows UTC. Empty for a zone known only by its offsets, whose `zone` is
    // one of qtZoneFor().
    QByteArray name;
    // When the answer is to be read again even though no file changed: a
    // zone known by its offsets is told anew at each change of offset.
    std::int64_t validUntil = 0;
};
// Reads the files named by `files` and `environment` at `now` (seconds since
// the epoch). Reads a few small files, and the whole database folder only
// when none of them matches: call it when the files changed.
LocalZone readLocalZone(const SystemZoneFiles& files, const ZoneEnvironment& environment,
                        const QByteArray& previous, std::int64_t now);

// Where "the user's current zone" comes from. Services ask it on every call
// instead of keeping a QTimeZone, so a change of the system zone while the
// program runs takes effect at the next check; tests pin a zone with
// FixedTimeZoneProvider.
class TimeZoneProvider {
public:
    virtual ~TimeZoneProvider() = default;
    virtual QTimeZone current() const = 0;
};

// The zone the C library shows local time in (readLocalZone), kept up to
// date by a thread of its own: the files may lie on a disk that does not
// answer, and no window may wait for them. It watches every link on the way
// to the zone, the zone's file and /etc/timezone, and looks at them once a
// second besides; a zone known by its offsets is read anew at its next
// change of offset. current() never touches the disk, except that the very
// first call waits a moment for the first answer (UTC when it does not
// come); a change of TZ is read at once.
//
// While a listener is registered, current() keeps the answer the listeners'
// thread last took with adopt(): everything on that thread then changes
// zones together, when the listener reports it, not a tick before.
class SystemTimeZoneProvider final : public TimeZoneProvider {
public:
    SystemTimeZoneProvider();
    explicit SystemTimeZoneProvider(SystemZoneFiles files);
    ~SystemTimeZoneProvider() override;
    SystemTimeZoneProvider(const SystemTimeZoneProvider&) = delete;
    SystemTimeZoneProvider& operator=(const SystemTimeZoneProvider&) = delete;

    QTimeZone current() const override;
    // Reads the files now and waits (a few seconds at most) for the answer,
    // which current() gives from then on.
    void refresh();
    // Has the files read soon, without waiting.
    void poke();

    // `ready` is called on the reading thread whenever an answer differs
    // from the one before; it hands that on to its own thread, which takes
    // the answer with adopt(). Returns an id for unlisten().
    int listen(std::function<void()> ready);
    // After it returns, the listener is never called again.
    void unlisten(int id);
    // Takes on the latest answer; returns its number, which changes with
    // every answer that differs.
    std::uint64_t adopt();

    static SystemTimeZoneProvider& instance();

private:
    class Reader;
    std::shared_ptr<Reader> reader_;
};

class FixedTimeZoneProvider final : public TimeZoneProvider {
public:
    explicit FixedTimeZoneProvider(QTimeZone zone) : zone_(std::move(zone)) {}
    explicit FixedTimeZoneProvider(const char* ianaId) : zone_(QByteArray(ianaId)) {}
    QTimeZone current() const override { return zone_; }
    void setZone(QTimeZone zone) { zone_ = std::move(zone); }

private:
    QTimeZone zone_;
};

// ---------------------------------------------------------------------------
// Wall time over a QTimeZone, on plain integers so the per-second alarm scan
// never allocates. Days are counted from 1970-01-01 of the proleptic
// Gregorian calendar; "local milliseconds" are a wall time read as if it were
// UTC (UTC milliseconds plus the zone's offset at that instant).

inline constexpr qint64 kMSecsPerDay = 86'400'000;

struct CivilDate {
    int year = 1970;
    int month = 1;  // 1...12
    int day = 1;    // 1...31
    bool operator==(const CivilDate&) const = default;
};

constexpr qint64 floorDiv(qint64 a, qint64 b) {
    qint64 q = a / b;
    return (a % b != 0 && ((a < 0) != (b < 0))) ? q - 1 : q;
}

qint64 daysFromCivil(CivilDate date);
CivilDate civilFromDays(qint64 days);
// 1 = Sunday ... 7 = Saturday, the numbering the alarm weekdays use.
int weekdayOfDays(qint64 days);
// 1-based ordinal of the day within its year.
int dayOfYear(CivilDate date);

// The zone's offset from UTC at an instant, in seconds (0 for an invalid zone).
int utcOffsetSecs(const QTimeZone& zone, qint64 utcMSecs);
// "UTC+1", "UTC\u22125", "UTC+5:30": an offset as the zone buttons write it,
// with a minus sign (not a hyphen); seconds below a full minute are dropped.
QString utcOffsetLabel(qint64 offsetSecs);

// An instant read on the wall clock of a zone.
struct LocalTime {
    qint64 days = 0;       // local calendar day, counted from 1970-01-01
    qint64 msOfDay = 0;    // 0 ... 86'399'999
    int offsetSecs = 0;    // the zone's offset at the instant

    int hour() const { return int(msOfDay / 3'600'000); }
    int minute() const { return int(msOfDay / 60'000 % 60); }
    int second() const { return int(msOfDay / 1000 % 60); }
    int msec() const { return int(msOfDay % 1000); }
    CivilDate date() const { return civilFromDays(days); }
    int weekday() const { return weekdayOfDays(days); }
};

LocalTime toLocal(const QTimeZone& zone, qint64 utcMSecs);

// The instant at which the wall clock of `zone` shows `hour:minute:00` on
// local day `days`. A time inside a gap (clocks spring forward) resolves to
// the first existing instant after the gap; a time that occurs twice (clocks
// go back) resolves to its first occurrence. Hour and minute beyond a day are
// carried over as wall time (24:00 is the next day's midnight).
qint64 resolveWallTime(const QTimeZone& zone, qint64 days, qint64 hour, qint64 minute);

// First instant of local day `days` (midnight, or the end of a gap that
// swallows it).
inline qint64 startOfLocalDay(const QTimeZone& zone, qint64 days) {
    return resolveWallTime(zone, days, 0, 0);
}

}  // namespace corvane

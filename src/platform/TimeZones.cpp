#include "platform/TimeZones.h"

#include "platform/AtomicFile.h"

#include <QDateTime>
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QList>
#include <QStringList>

#include <sys/stat.h>

#include <algorithm>
#include <array>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <optional>

namespace corvane {

bool isPlainZoneIdentifier(QStringView id) {
    if (id.isEmpty()) return false;
    qsizetype partStart = 0;
    for (qsizetype i = 0; i <= id.size(); ++i) {
        if (i == id.size() || id[i] == u'/') {
            const QStringView part = id.sliced(partStart, i - partStart);
            if (part.isEmpty() || part == u"." || part == u"..") return false;
            partStart = i + 1;
            continue;
        }
        const char16_t c = id[i].unicode();
        const bool allowed = (c >= u'A' && c <= u'Z') || (c >= u'a' && c <= u'z') || (c >= u'0' && c <= u'9') ||
                             c == u'_' || c == u'-' || c == u'+' || c == u'.' || c == u':';
        if (!allowed) return false;
    }
    return true;
}

QTimeZone zoneForIdentifier(QStringView id) {
    if (!isPlainZoneIdentifier(id)) return {};
    return QTimeZone(id.toLatin1());
}

QHash<QString, QString> zoneLinksFromZi(QByteArrayView text) {
    // "L <target> <link>" lines; a target may itself be a link.
    QHash<QString, QString> direct;
    qsizetype start = 0;
    while (start < text.size()) {
        qsizetype end = text.indexOf('\n', start);
        if (end < 0) end = text.size();
        const QByteArrayView line = text.sliced(start, end - start);
        start = end + 1;
        if (!line.startsWith("L ")) continue;
        const QList<QByteArray> fields = line.toByteArray().simplified().split(' ');
        if (fields.size() < 3) continue;
        const QString target = QString::fromLatin1(fields[1]);
        const QString link = QString::fromLatin1(fields[2]);
        if (isPlainZoneIdentifier(target) && isPlainZoneIdentifier(link) && target != link)
            direct.insert(link, target);
    }
    QHash<QString, QString> links;
    links.reserve(direct.size());
    for (auto it = direct.cbegin(); it != direct.cend(); ++it) {
        QString zone = it.value();
        // The database keeps chains short; a loop (a broken file) ends here
        // and is left out.
        for (int hops = 0; hops < 8; ++hops) {
            const auto next = direct.constFind(zone);
            if (next == direct.cend()) break;
            zone = next.value();
        }
        if (!direct.contains(zone)) links.insert(it.key(), zone);
    }
    return links;
}

const QHash<QString, QString>& zoneLinks() {
    static const QHash<QString, QString> links = [] {
        // A regular file only: the folder is the system's, but a FIFO there
        // would block the first lookup for good.
        QFile file;
        if (openRegularFile(QStringLiteral("/usr/share/zoneinfo/tzdata.zi"), file) != 0) return QHash<QString, QString>();
        // The file is about 110 kB; anything far beyond is not the database.
        return zoneLinksFromZi(file.read(8 * 1024 * 1024));
    }();
    return links;
}

QString canonicalZoneID(const QString& id) { return zoneLinks().value(id, id); }

namespace {

// Zone files are a few kilobytes, the largest of the database below 4 kB;
// anything far beyond is no zone.
constexpr qint64 kMaxZoneFileBytes = 256 * 1024;

// A regular file that begins like a zone file, whole; absent otherwise.
std::optional<QByteArray> readZoneFile(const QString& path) {
    ReadOutcome read = readRegularFile(path, kMaxZoneFileBytes);
    if (!read.bytes || read.bytes->size() < 44 || !read.bytes->startsWith("TZif")) return std::nullopt;
    return std::move(read.bytes);
}

// The rule a zone file of version 2 or later ends with, between its last two
// line breaks ("CET-1CEST,M3.5.0,M10.5.0/3"); it gives the offsets after the
// last listed change. Empty when the file has none.
QByteArray endingRule(const QByteArray& bytes) {
    if (bytes.at(4) < '2' || !bytes.endsWith('\n')) return {};
    const qsizetype start = bytes.lastIndexOf('\n', bytes.size() - 2);
    if (start < 0) return {};
    return bytes.mid(start + 1, bytes.size() - start - 2);
}

// A POSIX TZ text as Qt takes it for a zone: letters, digits and the signs
// of offsets and rules, never a way up the folder tree (Qt first looks for
// a file of that name in the database).
bool isZoneRule(const QByteArray& rule) {
    if (rule.isEmpty() || rule.startsWith('/') || rule.contains("..")) return false;
    for (char c : rule) {
        const bool allowed = (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') ||
                             c == '+' || c == '-' || c == ',' || c == '.' || c == ':' || c == '/' || c == '<' ||
                             c == '>';
        if (!allowed) return false;
    }
    return true;
}

// The database's name for a file a link leads to: what follows the database
// folder, or else "/zoneinfo/", in its path (as Qt reads it); the "posix"
// copy of a zone is that zone. Empty when the path is not in the database.
QString nameInDatabase(const QString& target, const QString& zoneinfo) {
    const QString path = QDir::cleanPath(target);
    const QString root = QDir::cleanPath(zoneinfo) + u'/';
    QString name;
    if (path.startsWith(root)) {
        name = path.mid(root.size());
    } else {
        const qsizetype at = path.indexOf(QLatin1String("/zoneinfo/"));
        if (at < 0) return {};
        name = path.mid(at + 10);
    }
    if (name.startsWith(QLatin1String("posix/"))) name = name.mid(6);
    return isPlainZoneIdentifier(name) ? name : QString();
}

QString zoneFilePath(const SystemZoneFiles& files, const QString& name) {
    return files.zoneinfo + u'/' + name;
}

// The database's own files with exactly these bytes; links are left out, so
// on a database of symbolic links these are the zones' own names.
QStringList databaseFilesLike(const SystemZoneFiles& files, const QByteArray& bytes) {
    QStringList names;
    const QString root = QDir::cleanPath(files.zoneinfo) + u'/';
    QDirIterator it(files.zoneinfo, QDir::Files | QDir::NoSymLinks, QDirIterator::Subdirectories);
    while (it.hasNext()) {
        it.next();
        const QFileInfo info = it.fileInfo();
        if (info.size() != bytes.size()) continue;
        const QString name = QDir::cleanPath(info.filePath()).mid(root.size());
        // "right" counts leap seconds the C library's clock does not have;
        // "posix" repeats the zones.
        if (name.startsWith(QLatin1String("right/")) || name.startsWith(QLatin1String("posix/"))) continue;
        if (!isPlainZoneIdentifier(name)) continue;
        if (readZoneFile(info.filePath()) == bytes) names.append(name);
    }
    names.sort();
    return names;
}

}  // namespace

QByteArray localtimeZoneId(const SystemZoneFiles& files, const QByteArray& previous) {
    // Through links first: the first step into the database names the zone.
    QString path = files.localtime;
    for (int hops = 0; hops < 40; ++hops) {
        const QFileInfo info(path);
        if (!info.isSymLink()) break;
        path = info.symLinkTarget();
        const QString name = nameInDatabase(path, files.zoneinfo);
        if (!name.isEmpty()) return name.toLatin1();
    }

    // A copy: named by the database file with the same bytes.
    const std::optional<QByteArray> bytes = readZoneFile(path);
    if (!bytes) return {};
    QStringList hints;
    if (const ReadOutcome named = readRegularFile(files.timezone, 4096); named.bytes) {
        const QString name = QString::fromLatin1(named.bytes->trimmed().split('\n').value(0).trimmed());
        if (isPlainZoneIdentifier(name)) hints.append(name);
    }
    if (isPlainZoneIdentifier(QString::fromLatin1(previous))) hints.append(QString::fromLatin1(previous));
    for (const QString& hint : std::as_const(hints))
        if (readZoneFile(zoneFilePath(files, hint)) == bytes) return hint.toLatin1();
    const QStringList same = databaseFilesLike(files, *bytes);
    if (!same.isEmpty()) {
        // Where the database has hard links instead, the zone's own name.
        for (const QString& name : same)
            if (canonicalZoneID(name) == name) return name.toLatin1();
        return same.first().toLatin1();
    }

    // Found nowhere. A copy from another release of the database still ends
    // in its zone's rule; anything else is known by its rule alone.
    const QByteArray rule = endingRule(*bytes);
    if (rule.isEmpty()) return {};
    for (const QString& hint : std::as_const(hints)) {
        const std::optional<QByteArray> other = readZoneFile(zoneFilePath(files, hint));
        if (other && endingRule(*other) == rule) return hint.toLatin1();
    }
    if (isZoneRule(rule) && QTimeZone(rule).isValid()) return rule;
    return {};
}

SystemTimeZoneProvider::Stamp SystemTimeZoneProvider::stamp() const {
    Stamp s;
    auto put = [&s](std::size_t at, std::initializer_list<std::int64_t> values) {
        for (std::int64_t v : values) s.values[at++] = v;
    };
    struct stat st {};
    const QByteArray localtime = QFile::encodeName(files_.localtime);
    if (::lstat(localtime.constData(), &st) == 0)
        put(0, {std::int64_t(st.st_dev), std::int64_t(st.st_ino), std::int64_t(st.st_size), st.st_mtim.tv_sec,
                st.st_mtim.tv_nsec, st.st_ctim.tv_sec, st.st_ctim.tv_nsec});
    // Where a link leads, which may change behind an unchanged link.
    if (::stat(localtime.constData(), &st) == 0)
        put(7, {std::int64_t(st.st_dev), std::int64_t(st.st_ino), st.st_mtim.tv_sec, st.st_mtim.tv_nsec});
    if (::stat(QFile::encodeName(files_.timezone).constData(), &st) == 0)
        put(11, {std::int64_t(st.st_ino), st.st_mtim.tv_sec, st.st_mtim.tv_nsec});
    return s;
}

QTimeZone SystemTimeZoneProvider::current() const {
    const std::int64_t now = std::chrono::duration_cast<std::chrono::milliseconds>(
                                 std::chrono::steady_clock::now().time_since_epoch())
                                 .count();
    // TZ names the zone when set; ":/etc/localtime" (and an empty value,
    // for Qt) stand for the default.
    const char* tz = std::getenv("TZ");
    const bool useTz = tz && *tz && std::strcmp(tz, ":/etc/localtime") != 0;
    std::lock_guard lock(mutex_);
    const bool sameTz = asked_ && useTz == hadTz_ && (!useTz || tz_ == tz);
    if (sameTz) {
        if (useTz) return zone_;
        if (!recheck_ && now - checkedAtMs_ >= 0 && now - checkedAtMs_ < 1000) return zone_;
    }
    if (!useTz) {
        checkedAtMs_ = now;
        recheck_ = false;
        // Taken before the files are read: a change meanwhile shows as a
        // changed stamp at the next look.
        const Stamp files = stamp();
        if (sameTz && files == stamp_) return zone_;
        stamp_ = files;
    }
    hadTz_ = useTz;
    tz_ = useTz ? tz : "";
    asked_ = true;
    QTimeZone zone;
    if (useTz) {
        zone = QTimeZone::systemTimeZone();
    } else {
        fromFiles_ = localtimeZoneId(files_, fromFiles_);
        zone = fromFiles_.isEmpty() ? QTimeZone::systemTimeZone() : QTimeZone(fromFiles_);
    }
    zone_ = zone.isValid() ? zone : QTimeZone::utc();
    return zone_;
}

void SystemTimeZoneProvider::forget() {
    std::lock_guard lock(mutex_);
    recheck_ = true;
}

SystemTimeZoneProvider& SystemTimeZoneProvider::instance() {
    static SystemTimeZoneProvider provider;
    return provider;
}

// Days from civil and back: the well-known era-based conversion for the
// proleptic Gregorian calendar, exact for every year a clock can show.
qint64 daysFromCivil(CivilDate date) {
    const qint64 y = qint64(date.year) - (date.month <= 2 ? 1 : 0);
    const qint64 era = floorDiv(y, 400);
    const qint64 yoe = y - era * 400;
    const qint64 mp = (date.month + 9) % 12;
    const qint64 doy = (153 * mp + 2) / 5 + date.day - 1;
    const qint64 doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
    return era * 146097 + doe - 719468;
}

CivilDate civilFromDays(qint64 days) {
    const qint64 z = days + 719468;
    const qint64 era = floorDiv(z, 146097);
    const qint64 doe = z - era * 146097;
    const qint64 yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
    const qint64 doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
    const qint64 mp = (5 * doy + 2) / 153;
    const int day = int(doy - (153 * mp + 2) / 5 + 1);
    const int month = int(mp < 10 ? mp + 3 : mp - 9);
    const qint64 year = yoe + era * 400 + (month <= 2 ? 1 : 0);
    return CivilDate{int(year), month, day};
}

int weekdayOfDays(qint64 days) {
    // 1970-01-01 was a Thursday (5 when Sunday is 1).
    qint64 r = (days + 4) % 7;
    if (r < 0) r += 7;
    return int(r) + 1;
}

int dayOfYear(CivilDate date) {
    return int(daysFromCivil(date) - daysFromCivil(CivilDate{date.year, 1, 1})) + 1;
}

int utcOffsetSecs(const QTimeZone& zone, qint64 utcMSecs) {
    // A UTC QDateTime is stored inline and the zone lookup works on the
    // parsed transition table, so this does not touch the heap.
    return zone.offsetFromUtc(QDateTime::fromMSecsSinceEpoch(utcMSecs, Qt::UTC));
}

LocalTime toLocal(const QTimeZone& zone, qint64 utcMSecs) {
    LocalTime t;
    t.offsetSecs = utcOffsetSecs(zone, utcMSecs);
    const qint64 local = utcMSecs + qint64(t.offsetSecs) * 1000;
    t.days = floorDiv(local, kMSecsPerDay);
    t.msOfDay = local - t.days * kMSecsPerDay;
    return t;
}

qint64 resolveWallTime(const QTimeZone& zone, qint64 days, qint64 hour, qint64 minute) {
    // Settings are range-checked when read; the clamp only keeps a hostile
    // value from overflowing the arithmetic below.
    constexpr qint64 kLimit = 1'000'000;
    hour = std::clamp(hour, -kLimit, kLimit);
    minute = std::clamp(minute, -kLimit, kLimit);
    days = std::clamp(days, -100 * kLimit, 100 * kLimit);
    const qint64 wall = days * kMSecsPerDay + (hour * 60 + minute) * 60'000;
    auto wallOf = [&zone](qint64 utc) { return utc + qint64(utcOffsetSecs(zone, utc)) * 1000; };

    // Every instant that can show this wall time lies within a day of it
    // (offsets stay within -12 h ... +14 h), so the offsets in force a day
    // before and a day after, and those at the instants they point to, are
    // all the offsets that can matter. Qt's own local-to-UTC conversion is
    // not used: inside a gap it moves the time by the gap's length.
    std::array<int, 4> offsets{};
    offsets[0] = utcOffsetSecs(zone, wall - kMSecsPerDay);
    offsets[1] = utcOffsetSecs(zone, wall + kMSecsPerDay);
    offsets[2] = utcOffsetSecs(zone, wall - qint64(offsets[0]) * 1000);
    offsets[3] = utcOffsetSecs(zone, wall - qint64(offsets[1]) * 1000);

    bool found = false;
    qint64 first = 0;
    bool haveBelow = false, haveAbove = false;
    qint64 below = 0, above = 0;  // instants whose wall time is before / after `wall`
    for (int offset : offsets) {
        const qint64 utc = wall - qint64(offset) * 1000;
        const qint64 shown = wallOf(utc);
        if (shown == wall) {
            // A repeated time has two such instants: the earlier one wins.
            if (!found || utc < first) first = utc;
            found = true;
        } else if (shown < wall) {
            if (!haveBelow || utc > below) below = utc;
            haveBelow = true;
        } else {
            if (!haveAbove || utc < above) above = utc;
            haveAbove = true;
        }
    }
    if (found) return first;
    if (!haveBelow || !haveAbove || below >= above) {
        // Not a gap we can bracket (should not happen with real zone data):
        // take the offset in force just before.
        return wall - qint64(offsets[2]) * 1000;
    }

    // Inside a gap: the first instant whose wall time is at or past `wall`
    // is the moment the clocks jumped, i.e. the first existing time after it.
    qint64 lo = below, hi = above;
    while (hi - lo > 1) {
        const qint64 mid = lo + (hi - lo) / 2;
        if (wallOf(mid) >= wall) {
            hi = mid;
        } else {
            lo = mid;
        }
    }
    return hi;
}

}  // namespace corvane

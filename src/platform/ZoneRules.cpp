#include "platform/ZoneRules.h"

#include "platform/TimeZones.h"

#include <QDateTime>

#include <algorithm>
#include <climits>
#include <initializer_list>
#include <string>

namespace corvane {

namespace {

constexpr std::int64_t kSecsPerDay = 86'400;

bool isDigit(char c) { return c >= '0' && c <= '9'; }
bool isLetter(char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); }
bool isSpace(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\v' || c == '\f' || c == '\r'; }

// The C library reads numbers of a rule with sscanf's "%hu": blanks
// skipped, a sign allowed, at least one digit; the value as strtoul gives
// it (the largest value on overflow, negated after a minus sign), cut to 16
// bits. `p` moves past the number only when there is one.
bool scanNumber(const char*& p, std::uint16_t& out) {
    const char* q = p;
    while (isSpace(*q)) ++q;
    bool negative = false;
    if (*q == '+' || *q == '-') negative = *q++ == '-';
    if (!isDigit(*q)) return false;
    unsigned long value = 0;
    bool overflow = false;
    for (; isDigit(*q); ++q) {
        const unsigned long digit = static_cast<unsigned long>(*q - '0');
        if (value > (ULONG_MAX - digit) / 10) overflow = true;
        if (!overflow) value = value * 10 + digit;
    }
    if (overflow) {
        value = ULONG_MAX;
    } else if (negative) {
        value = 0UL - value;
    }
    out = static_cast<std::uint16_t>(value);
    p = q;
    return true;
}

// Numbers between `separator`s as sscanf reads "%hu.%hu.%hu" or
// "%hu:%hu:%hu": each stored as soon as it is read, `p` moved past the last
// one read. Returns how many were read.
int scanNumbers(const char*& p, char separator, std::initializer_list<std::uint16_t*> fields) {
    int read = 0;
    for (std::uint16_t* field : fields) {
        const char* q = p;
        if (read > 0 && *q++ != separator) break;
        if (!scanNumber(q, *field)) break;
        p = q;
        ++read;
    }
    return read;
}

// sscanf(p, "%hu%n:%hu%n:%hu%n", ...): hours, minutes and seconds;
// `consumed` ends after the last one read. Returns how many were read.
int scanClock(const char* p, std::uint16_t& hh, std::uint16_t& mm, std::uint16_t& ss, int& consumed) {
    const char* q = p;
    const int read = scanNumbers(q, ':', {&hh, &mm, &ss});
    consumed = int(q - p);
    return read;
}

bool isLeap(std::int64_t year) { return year % 4 == 0 && (year % 100 != 0 || year % 400 == 0); }

// Days before each month, a common year's row then a leap year's, in one
// run as the C library keeps it: a month read half-way may index it one
// row too far, which this table answers as the C library's does.
constexpr std::uint16_t kMonthStarts[26] = {0, 31, 59, 90, 120, 151, 181, 212, 243, 273, 304, 334, 365,
                                           0, 31, 60, 91, 121, 152, 182, 213, 244, 274, 305, 335, 366};

std::int64_t utcYear(std::int64_t utcSecs) { return civilFromDays(floorDiv(utcSecs, kSecsPerDay)).year; }

std::int64_t startOfUtcYear(std::int64_t year) { return daysFromCivil(CivilDate{int(year), 1, 1}) * kSecsPerDay; }

// "+0415", "-0317", "+09": the numeric abbreviation the zone database
// gives zones without a name of their own.
QByteArray numericName(std::int64_t offset) {
    const char sign = offset < 0 ? '-' : '+';
    const std::int64_t a = offset < 0 ? -offset : offset;
    QByteArray name = sign + QByteArray::number(a / 3600).rightJustified(2, '0');
    if (a % 3600 != 0) name += QByteArray::number(a % 3600 / 60).rightJustified(2, '0');
    if (a % 60 != 0) name += QByteArray::number(a % 60).rightJustified(2, '0');
    return name;
}

// A time of day or an offset as a rule writes it: [-]h[:mm[:ss]].
QByteArray clockText(std::int64_t secs) {
    QByteArray text = secs < 0 ? "-" : "";
    const std::int64_t a = secs < 0 ? -secs : secs;
    text += QByteArray::number(a / 3600);
    if (a % 3600 != 0) text += ':' + QByteArray::number(a % 3600 / 60).rightJustified(2, '0');
    if (a % 60 != 0) text += ':' + QByteArray::number(a % 60).rightJustified(2, '0');
    return text;
}

// A zone name as Qt's reader takes it between "<" and ">": the C library's
// own names qualify, except where Qt reads "UTC" or "GMT" as a fixed zone.
QByteArray qtName(const QByteArray& name, std::int64_t offset) {
    const bool plain = name.size() >= 3 && std::all_of(name.begin(), name.end(), [](char c) {
                           return isLetter(c) || isDigit(c) || c == '+' || c == '-';
                       });
    const QByteArray upper = name.toUpper();
    if (!plain || upper == "UTC" || upper == "GMT") return '<' + numericName(offset) + '>';
    return '<' + name + '>';
}

QTimeZone fixedZone(std::int64_t offset) {
    if (offset == 0) return QTimeZone::utc();
    QTimeZone zone(QByteArray('<' + numericName(offset) + '>' + clockText(-offset)));
    // Offsets beyond a day, which only a damaged file holds, are beyond Qt.
    return zone.isValid() ? zone : QTimeZone::utc();
}

std::uint32_t bigEndian32(const char* p) {
    return (std::uint32_t(std::uint8_t(p[0])) << 24) | (std::uint32_t(std::uint8_t(p[1])) << 16) |
           (std::uint32_t(std::uint8_t(p[2])) << 8) | std::uint32_t(std::uint8_t(p[3]));
}

std::int64_t bigEndian64(const char* p) {
    return std::int64_t((std::uint64_t(bigEndian32(p)) << 32) | bigEndian32(p + 4));
}

// The C library's reading of a TZ rule, step by step, each step storing what
// it read before it may fail, as its own does: later steps and the offsets
// build on what an earlier one left.
class RuleReader {
public:
    explicit RuleReader(std::array<TzRule::Half, 2>& halves) : halves_(halves) {}

    bool name(const char*& p, TzRule::Half& half) {
        const char* start = p;
        const char* q = p;
        while (isLetter(*q)) ++q;
        if (q - start < 3) {
            // Or quoted: "<+0415>".
            q = p;
            if (*q++ != '<') return false;
            start = q;
            while (isLetter(*q) || isDigit(*q) || *q == '+' || *q == '-') ++q;
            const qsizetype length = q - start;
            if (*q++ != '>' || length < 3) return false;
            half.name = QByteArray(start, length);
        } else {
            half.name = QByteArray(start, q - start);
        }
        p = q;
        return true;
    }

    bool offset(const char*& p, int which) {
        const char* q = p;
        if (which == 0 && (*q == '\0' || (*q != '+' && *q != '-' && !isDigit(*q)))) return false;
        // East of UTC is negative in a rule.
        std::int64_t sign = -1;
        if (*q == '+' || *q == '-') sign = *q++ == '-' ? 1 : -1;
        p = q;
        std::uint16_t hh = 0, mm = 0, ss = 0;
        int consumed = 0;
        if (scanClock(q, hh, mm, ss, consumed) > 0) {
            halves_[which].offset = sign * (std::min<std::int64_t>(ss, 59) + std::min<std::int64_t>(mm, 59) * 60 +
                                            std::min<std::int64_t>(hh, 24) * 3600);
        } else if (which == 0) {
            halves_[0].offset = 0;
            return false;
        } else {
            // Summer time is an hour ahead unless it says otherwise.
            halves_[1].offset = halves_[0].offset + 3600;
        }
        p = q + consumed;
        return true;
    }

    bool change(const char*& p, TzRule::Half& half, int which) {
        const char* q = p;
        // Early printings of POSIX put a comma here too.
        if (*q == ',') ++q;
        if (*q == 'J' || isDigit(*q)) {
            half.day = *q == 'J' ? TzRule::Day::julian : TzRule::Day::zeroBased;
            if (half.day == TzRule::Day::julian && !isDigit(*++q)) return false;
            const char* end = q;
            unsigned long d = 0;
            while (isDigit(*end)) {
                d = std::min<unsigned long>(d * 10 + static_cast<unsigned long>(*end - '0'), 100'000);
                ++end;
            }
            if (d > 365) return false;
            if (half.day == TzRule::Day::julian && d == 0) return false;
            half.weekday = std::uint16_t(d);
            q = end;
        } else if (*q == 'M') {
            half.day = TzRule::Day::monthWeekDay;
            const char* r = q + 1;
            const int read = scanNumbers(r, '.', {&half.month, &half.week, &half.weekday});
            if (read != 3 || half.month < 1 || half.month > 12 || half.week < 1 || half.week > 5 || half.weekday > 6)
                return false;
            q = r;
        } else if (*q == '\0') {
            // No rule: the United States' since 2007, the C library's own
            // when the system has no "posixrules" file. Where it has one,
            // the C library moves that file's changes by the difference of
            // the offsets, to hours that match no rule; that is not copied.
            half.day = TzRule::Day::monthWeekDay;
            half.month = which == 0 ? 3 : 11;
            half.week = which == 0 ? 2 : 1;
            half.weekday = 0;
        } else {
            return false;
        }

        if (*q != '\0' && *q != '/' && *q != ',') return false;
        if (*q == '/') {
            ++q;
            if (*q == '\0') return false;
            const bool negative = *q == '-';
            q += negative;
            std::uint16_t hh = 2, mm = 0, ss = 0;
            int consumed = 0;
            scanClock(q, hh, mm, ss, consumed);
            q += consumed;
            half.secs = (negative ? -1 : 1) * (int(hh) * 3600 + int(mm) * 60 + int(ss));
        } else {
            half.secs = 2 * 3600;
        }
        p = q;
        return true;
    }

private:
    std::array<TzRule::Half, 2>& halves_;
};

bool representable(const TzRule::Half& half) {
    switch (half.day) {
        case TzRule::Day::monthWeekDay:
            if (half.month < 1 || half.month > 12 || half.week < 1 || half.week > 5 || half.weekday > 6) return false;
            break;
        case TzRule::Day::julian:
            if (half.weekday < 1 || half.weekday > 365) return false;
            break;
        case TzRule::Day::zeroBased:
            if (half.weekday > 365) return false;
            break;
    }
    // Qt reads a time of day of at most two digits, a minus sign counted.
    return half.secs > -10 * 3600 && half.secs < 100 * 3600;
}

QByteArray dayText(const TzRule::Half& half) {
    switch (half.day) {
        case TzRule::Day::monthWeekDay:
            return 'M' + QByteArray::number(half.month) + '.' + QByteArray::number(half.week) + '.' +
                   QByteArray::number(half.weekday);
        case TzRule::Day::julian:
            return 'J' + QByteArray::number(half.weekday);
        case TzRule::Day::zeroBased:
            break;
    }
    return QByteArray::number(half.weekday);
}

// Index of the last of `times` at or before `t` (they are in order in any
// file the C library reads right; this stays defined for any other).
std::size_t lastAtOrBefore(const std::vector<std::int64_t>& times, std::int64_t t) {
    std::size_t lo = 0;
    std::size_t hi = times.size();
    while (hi - lo > 1) {
        const std::size_t mid = lo + (hi - lo) / 2;
        if (times[mid] <= t) {
            lo = mid;
        } else {
            hi = mid;
        }
    }
    return lo;
}

}  // namespace

// --- TzRule ------------------------------------------------------------------------------

TzRule TzRule::parse(QByteArrayView text) {
    TzRule rule;
    // The C library reads a C string: up to the first NUL.
    const qsizetype nul = text.indexOf('\0');
    const std::string owned(text.data(), std::size_t(nul < 0 ? text.size() : nul));
    const char* p = owned.c_str();
    RuleReader read(rule.halves_);
    if (read.name(p, rule.halves_[0]) && read.offset(p, 0)) {
        if (*p != '\0') {
            if (read.name(p, rule.halves_[1])) {
                read.offset(p, 1);
                if (*p == '\0' || (p[0] == ',' && p[1] == '\0')) rule.undefined_ = true;
            }
            if (read.change(p, rule.halves_[0], 0)) read.change(p, rule.halves_[1], 1);
        } else {
            rule.halves_[1].name = rule.halves_[0].name;
            rule.halves_[1].offset = rule.halves_[0].offset;
        }
    }
    for (const Half& half : rule.halves_)
        if (half.day == Day::monthWeekDay && (half.month < 1 || half.month > 12)) rule.undefined_ = true;
    return rule;
}

std::int64_t TzRule::changeIn(const Half& half, std::int64_t year) const {
    // From the start of the year (of 1970 for any year before), as the C
    // library counts.
    std::int64_t t = year > 1970 ? startOfUtcYear(year) : 0;
    const bool leap = isLeap(year);
    switch (half.day) {
        case Day::julian:
            t += (std::int64_t(half.weekday) - 1) * kSecsPerDay;
            if (half.weekday >= 60 && leap) t += kSecsPerDay;
            break;
        case Day::zeroBased:
            t += std::int64_t(half.weekday) * kSecsPerDay;
            break;
        case Day::monthWeekDay: {
            const int at = std::clamp(int(leap) * 13 + int(half.month), 1, 25);
            const int before = kMonthStarts[at - 1];
            const int daysInMonth = int(kMonthStarts[at]) - before;
            t += std::int64_t(before) * kSecsPerDay;
            // Zeller's congruence: the weekday of the month's first day.
            const std::int64_t m1 = (half.month + 9) % 12 + 1;
            const std::int64_t yy0 = half.month <= 2 ? year - 1 : year;
            const std::int64_t yy1 = yy0 / 100;
            const std::int64_t yy2 = yy0 % 100;
            std::int64_t dow = ((26 * m1 - 2) / 10 + 1 + yy2 + yy2 / 4 + yy1 / 4 - 2 * yy1) % 7;
            if (dow < 0) dow += 7;
            std::int64_t d = std::int64_t(half.weekday) - dow;
            if (d < 0) d += 7;
            for (unsigned i = 1; i < half.week; ++i) {
                if (d + 7 >= daysInMonth) break;
                d += 7;
            }
            t += d * kSecsPerDay;
            break;
        }
    }
    return t - half.offset + half.secs;
}

std::int64_t TzRule::offsetAt(std::int64_t utcSecs) const {
    // The C library takes the changes of the instant's year in UTC.
    const std::int64_t year = utcYear(utcSecs);
    const std::int64_t into = changeIn(halves_[0], year);
    const std::int64_t outOf = changeIn(halves_[1], year);
    const bool summer = into > outOf ? (utcSecs < outOf || utcSecs >= into) : (utcSecs >= into && utcSecs < outOf);
    return halves_[summer ? 1 : 0].offset;
}

bool TzRule::alternates() const { return halves_[0].offset != halves_[1].offset; }

void TzRule::changesIn(std::int64_t from, std::int64_t to, std::vector<std::int64_t>& out) const {
    if (from >= to) return;
    for (std::int64_t year = utcYear(from); year <= utcYear(to - 1); ++year) {
        for (std::int64_t t : {startOfUtcYear(year), changeIn(halves_[0], year), changeIn(halves_[1], year)})
            if (t >= from && t < to) out.push_back(t);
    }
}

QByteArray TzRule::qtText() const {
    const Half& standard = halves_[0];
    const Half& summer = halves_[1];
    if (!alternates()) return qtName(standard.name, standard.offset) + clockText(-standard.offset);
    if (undefined_ || !representable(standard) || !representable(summer)) return {};
    // Written as short as the rule allows: summer an hour ahead and changes
    // at 2 o'clock go without saying.
    const auto change = [](const Half& half) {
        return ',' + dayText(half) + (half.secs == 2 * 3600 ? QByteArray() : '/' + clockText(half.secs));
    };
    return qtName(standard.name, standard.offset) + clockText(-standard.offset) + qtName(summer.name, summer.offset) +
           (summer.offset == standard.offset + 3600 ? QByteArray() : clockText(-summer.offset)) + change(standard) +
           change(summer);
}

// --- TzifZone ----------------------------------------------------------------------------

std::optional<TzifZone> TzifZone::parse(QByteArrayView bytes, std::int64_t fileSize) {
    struct Counts {
        std::uint64_t isUt = 0, isStd = 0, leaps = 0, times = 0, types = 0, chars = 0;
        // The data block after the header, `width` bytes to a transition.
        std::uint64_t block(std::uint64_t width) const {
            return times * (width + 1) + types * 6 + chars + leaps * (width + 4) + isStd + isUt;
        }
    };
    const auto header = [&bytes](std::uint64_t at, Counts& c) {
        if (at + 44 > std::uint64_t(bytes.size()) || bytes.sliced(qsizetype(at), 4) != "TZif") return false;
        const char* p = bytes.data() + at + 20;
        c = Counts{bigEndian32(p), bigEndian32(p + 4), bigEndian32(p + 8),
                   bigEndian32(p + 12), bigEndian32(p + 16), bigEndian32(p + 20)};
        return c.isStd <= c.types && c.isUt <= c.types;
    };

    Counts c;
    if (!header(0, c)) return std::nullopt;
    std::uint64_t at = 44;
    std::uint64_t width = 4;
    // From version 2 on, the same data follows again with 64-bit times,
    // under a header of its own; the C library reads that one.
    if (bytes[4] != '\0') {
        at += c.block(4);
        if (!header(at, c)) return std::nullopt;
        at += 44;
        width = 8;
    }
    const std::uint64_t block = c.block(width);
    if (at + block > std::uint64_t(bytes.size()) || at + block > std::uint64_t(fileSize)) return std::nullopt;
    // The C library measures the closing rule by the file's size and wants
    // at least its line break and one byte more.
    if (width == 8 && std::uint64_t(fileSize) - at < block + 2) return std::nullopt;
    if (c.types == 0) return std::nullopt;

    TzifZone zone;
    const char* p = bytes.data() + at;
    zone.times_.reserve(std::size_t(c.times));
    for (std::uint64_t i = 0; i < c.times; ++i, p += width)
        zone.times_.push_back(width == 8 ? bigEndian64(p) : std::int64_t(std::int32_t(bigEndian32(p))));
    zone.typeOf_.reserve(std::size_t(c.times));
    for (std::uint64_t i = 0; i < c.times; ++i, ++p) {
        if (std::uint8_t(*p) >= c.types) return std::nullopt;
        zone.typeOf_.push_back(std::uint8_t(*p));
    }
    zone.types_.reserve(std::size_t(c.types));
    for (std::uint64_t i = 0; i < c.types; ++i, p += 6) {
        if (std::uint8_t(p[4]) > 1 || std::uint8_t(p[5]) > c.chars) return std::nullopt;
        zone.types_.push_back(Type{std::int32_t(bigEndian32(p)), p[4] == 1});
    }
    zone.dataSize_ = qsizetype(at + block);

    if (width == 8) {
        // "\n<rule>\n" ends the file; the C library reads the rule up to the
        // file's last byte, which it takes for the closing line break. Only
        // the rule's line is read here: bytes after it are no part of it.
        const qsizetype start = zone.dataSize_;
        if (bytes[start] == '\n') {
            constexpr qsizetype kMaxRule = 1024;
            const qsizetype end =
                std::min({qsizetype(fileSize) - 1, bytes.size(), start + 1 + kMaxRule});
            QByteArrayView text = bytes.sliced(start + 1, std::max<qsizetype>(0, end - start - 1));
            for (const char stop : {'\n', '\0'}) {
                const qsizetype cut = text.indexOf(stop);
                if (cut >= 0) text = text.first(cut);
            }
            const bool closed = start + 1 + text.size() < bytes.size() && bytes[start + 1 + text.size()] == '\n';
            zone.dataSize_ = start + 1 + text.size() + (closed ? 1 : 0);
            if (!text.isEmpty()) zone.closingRule_ = TzRule::parse(text);
        }
    }
    return zone;
}

std::int64_t TzifZone::offsetAt(std::int64_t utcSecs) const {
    if (times_.empty() || utcSecs < times_.front()) {
        // Before the first change: the first type of standard time.
        for (const Type& type : types_)
            if (!type.summer) return type.offset;
        return types_.front().offset;
    }
    if (utcSecs >= times_.back()) {
        if (closingRule_) return closingRule_->offsetAt(utcSecs);
        return types_[typeOf_.back()].offset;
    }
    return types_[typeOf_[lastAtOrBefore(times_, utcSecs)]].offset;
}

void TzifZone::changesIn(std::int64_t from, std::int64_t to, std::vector<std::int64_t>& out) const {
    for (std::int64_t t : times_)
        if (t >= from && t < to) out.push_back(t);
    if (closingRule_ && !times_.empty()) closingRule_->changesIn(std::max(from, times_.back()), to, out);
}

// --- ZoneRules ---------------------------------------------------------------------------

std::int64_t ZoneRules::offsetAt(std::int64_t utcSecs) const {
    if (rule_) return rule_->offsetAt(utcSecs);
    if (file_) return file_->offsetAt(utcSecs);
    return 0;
}

std::vector<std::int64_t> ZoneRules::changesIn(std::int64_t from, std::int64_t to) const {
    std::vector<std::int64_t> candidates;
    if (rule_) rule_->changesIn(from, to, candidates);
    if (file_) file_->changesIn(from, to, candidates);
    std::sort(candidates.begin(), candidates.end());
    candidates.erase(std::unique(candidates.begin(), candidates.end()), candidates.end());
    std::vector<std::int64_t> changes;
    for (std::int64_t t : candidates)
        if (t > from && offsetAt(t - 1) != offsetAt(t)) changes.push_back(t);
    return changes;
}

const TzRule* ZoneRules::rule() const {
    if (rule_) return &*rule_;
    if (file_ && file_->closingRule()) return &*file_->closingRule();
    return nullptr;
}

bool sameOffsets(const QTimeZone& zone, const ZoneRules& rules, std::int64_t from, std::int64_t to) {
    if (!zone.isValid()) return false;
    const auto offsetOf = [&zone](std::int64_t t) {
        return std::int64_t(zone.offsetFromUtc(QDateTime::fromSecsSinceEpoch(t, Qt::UTC)));
    };
    // Both are constant between their changes: comparing at each change of
    // either, and just before it, compares them everywhere.
    std::vector<std::int64_t> points{from};
    for (std::int64_t t : rules.changesIn(from, to)) points.insert(points.end(), {t - 1, t});
    const QTimeZone::OffsetDataList qtChanges =
        zone.transitions(QDateTime::fromSecsSinceEpoch(from, Qt::UTC), QDateTime::fromSecsSinceEpoch(to, Qt::UTC));
    for (const QTimeZone::OffsetData& change : qtChanges) {
        const std::int64_t t = change.atUtc.toSecsSinceEpoch();
        points.insert(points.end(), {t - 1, t});
    }
    return std::all_of(points.begin(), points.end(), [&](std::int64_t t) {
        return t < from || t >= to || offsetOf(t) == rules.offsetAt(t);
    });
}

QtZone qtZoneFor(const ZoneRules& rules, std::int64_t now) {
    // Checked from a week back (an alarm missed in sleep looks back half a
    // day) to more than a year ahead; asked again after a year.
    const std::int64_t from = now - 8 * kSecsPerDay;
    const std::int64_t to = now + 400 * kSecsPerDay;
    const std::int64_t yearOn = now + 366 * kSecsPerDay;
    const std::vector<std::int64_t> changes = rules.changesIn(from, to);
    const std::int64_t offset = rules.offsetAt(now);
    if (changes.empty() && offset == 0) return {QTimeZone::utc(), yearOn};
    // The rule itself where Qt reads it as the C library does, its names kept.
    if (const TzRule* rule = rules.rule()) {
        const QByteArray text = rule->qtText();
        if (!text.isEmpty()) {
            QTimeZone zone(text);
            if (sameOffsets(zone, rules, from, to)) return {zone, yearOn};
        }
    }
    if (changes.empty()) return {fixedZone(offset), yearOn};
    const auto next = std::upper_bound(changes.begin(), changes.end(), now);
    return {fixedZone(offset), next == changes.end() ? yearOn : *next};
}

}  // namespace corvane

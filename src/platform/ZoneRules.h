#pragma once

// Local time as the C library computes it, for a zone that no name of the
// zone database stands for: a TZ rule such as "CET-1CEST,M3.5.0,M10.5.0/3"
// (the value of TZ, or the last line of a zone file) read with the C
// library's grammar and its quirks, and a zone file (TZif) read by the sizes
// its header gives, as the C library reads /etc/localtime. What the C library
// cannot read it takes for UTC, and so does this.
//
// Instants are whole seconds since the epoch, offsets seconds east of UTC.

#include <QByteArray>
#include <QByteArrayView>
#include <QTimeZone>

#include <array>
#include <cstdint>
#include <optional>
#include <vector>

namespace corvane {

// A TZ rule as the C library holds it once read: two halves, standard time
// and summer time, each with its name, its offset and the day and time at
// which its half of the year begins. Text it cannot read leaves the halves
// as far as it got (down to plain UTC), and so does parse().
class TzRule {
public:
    // The day a half begins: "n" (0...365, leap days counted), "Jn" (1...365,
    // never the 29th of February) or "Mm.w.d" (the w-th weekday d of month m,
    // 5 being the last).
    enum class Day : std::uint8_t { zeroBased, julian, monthWeekDay };

    struct Half {
        QByteArray name;
        std::int64_t offset = 0;  // seconds east of UTC
        Day day = Day::zeroBased;
        // "Mm.w.d" keeps m, w and d; "n" and "Jn" keep n in `weekday`, as the
        // C library does.
        std::uint16_t month = 0;
        std::uint16_t week = 0;
        std::uint16_t weekday = 0;
        std::int32_t secs = 0;  // the local time of day it begins at
    };

    static TzRule parse(QByteArrayView text);

    // The offset at an instant.
    std::int64_t offsetAt(std::int64_t utcSecs) const;
    // Whether the rule's standard and summer time alternate at all.
    bool alternates() const;
    // Every instant in [from, to) at which the offset may change (the
    // changes of each year the range touches, and the years' starts, where
    // the C library moves on to the next year's changes).
    void changesIn(std::int64_t from, std::int64_t to, std::vector<std::int64_t>& out) const;

    // The rule in a form Qt's reader takes, names quoted; empty where the
    // rule has no such form (a time of day beyond what Qt reads, or a half
    // the C library left half-read).
    QByteArray qtText() const;

    const Half& standard() const { return halves_[0]; }
    const Half& summer() const { return halves_[1]; }
    // Where the rule alone does not decide what the C library shows: a
    // half-read month outside 1...12 makes it read beyond its own tables,
    // and summer time without days takes the days of the system's
    // "posixrules" file. This rule's answer is then just one of them.
    bool undefined() const { return undefined_; }

private:
    std::int64_t changeIn(const Half& half, std::int64_t year) const;

    std::array<Half, 2> halves_;
    bool readWhole_ = false;  // names, offsets and days all read
    bool undefined_ = false;
};

// A zone file as the C library reads it: the data of its last block (the
// 64-bit one from version 2 on) and the rule that follows the last change.
class TzifZone {
public:
    struct Type {
        std::int32_t offset = 0;
        bool summer = false;
    };

    // `bytes` from the file's start, `fileSize` its whole size (the C
    // library measures the closing rule by it). Bytes after the closing
    // rule's line are never read. Absent where the C library gives up on the
    // file (and shows UTC).
    static std::optional<TzifZone> parse(QByteArrayView bytes, std::int64_t fileSize);
    // How many bytes from the start `parse` needs at most, to read a file
    // whose header says it holds that much: a first read of this many
    // bytes holds every zone file there is.
    static constexpr std::int64_t kMaxBytes = 1024 * 1024;

    std::int64_t offsetAt(std::int64_t utcSecs) const;
    void changesIn(std::int64_t from, std::int64_t to, std::vector<std::int64_t>& out) const;

    // The part of the file the zone is read from: its header and data and
    // the line of the closing rule. Two files with the same data hold the
    // same zone, whatever follows.
    qsizetype dataSize() const { return dataSize_; }
    const std::optional<TzRule>& closingRule() const { return closingRule_; }
    const std::vector<std::int64_t>& times() const { return times_; }

private:
    std::vector<std::int64_t> times_;
    std::vector<std::uint8_t> typeOf_;
    std::vector<Type> types_;
    std::optional<TzRule> closingRule_;
    qsizetype dataSize_ = 0;
};

// A zone known only by its offsets, as one of the two.
class ZoneRules {
public:
    ZoneRules() = default;  // UTC
    explicit ZoneRules(TzRule rule) : rule_(std::move(rule)) {}
    explicit ZoneRules(TzifZone file) : file_(std::move(file)) {}

    std::int64_t offsetAt(std::int64_t utcSecs) const;
    // The instants in [from, to) at which the offset changes, in order.
    std::vector<std::int64_t> changesIn(std::int64_t from, std::int64_t to) const;
    // The rule that gives the offsets from some instant on: the rule itself,
    // or a file's closing rule.
    const TzRule* rule() const;

private:
    std::optional<TzRule> rule_;
    std::optional<TzifZone> file_;
};

// A QTimeZone with these offsets, which the rest of the program reads like
// any other: from `now` on it gives the offsets of `rules` up to
// `validUntil` at least. That is a year when Qt can read the zone's rule,
// else (a rule beyond Qt's reader, a file whose changes no rule describes)
// only up to the next change of offset, a zone of fixed offset. Its
// identifier is never a name of the zone database ("<+0415>-4:15"), and a
// zone that stays on UTC is QTimeZone::utc().
struct QtZone {
    QTimeZone zone;
    std::int64_t validUntil = 0;
};
QtZone qtZoneFor(const ZoneRules& rules, std::int64_t now);

// Whether `zone` answers as `rules` do at every instant of [from, to).
bool sameOffsets(const QTimeZone& zone, const ZoneRules& rules, std::int64_t from, std::int64_t to);

}  // namespace corvane

// Rules and zone files read as the C library reads them: every case is
// compared with the C library itself (localtime_r under TZ) over the years
// around now, and with the zone Qt is given for it.
#include <gtest/gtest.h>

#include "platform/TimeZones.h"
#include "platform/ZoneRules.h"

#include <QDateTime>
#include <QFile>
#include <QTemporaryDir>
#include <QtEndian>

#include <cstdlib>
#include <ctime>
#include <set>
#include <vector>

using namespace corvane;

namespace {

constexpr std::int64_t kDay = 86'400;

std::int64_t utcSecs(int year, int month, int day, int hour = 0) {
    return daysFromCivil(CivilDate{year, month, day}) * kDay + hour * 3600;
}

// TZ set for the C library of this process while it lives.
class CLibraryZone {
public:
    explicit CLibraryZone(const QByteArray& tz) : hadTz_(qEnvironmentVariableIsSet("TZ")), saved_(qgetenv("TZ")) {
        qputenv("TZ", tz);
        ::tzset();
    }
    ~CLibraryZone() {
        if (hadTz_) {
            qputenv("TZ", saved_);
        } else {
            qunsetenv("TZ");
        }
        ::tzset();
    }
    CLibraryZone(const CLibraryZone&) = delete;
    CLibraryZone& operator=(const CLibraryZone&) = delete;

    static std::int64_t offsetAt(std::int64_t t) {
        const std::time_t when = std::time_t(t);
        std::tm local{};
        ::localtime_r(&when, &local);
        return local.tm_gmtoff;
    }

private:
    bool hadTz_;
    QByteArray saved_;
};

// Every 6 hours of 2024 to 2027, a few days of 1969 to 1971 (where the C
// library counts the years' changes from 1970), and a second either side of
// every change `changes` gives.
std::vector<std::int64_t> instants(const std::vector<std::int64_t>& changes) {
    std::set<std::int64_t> at;
    for (std::int64_t t = utcSecs(2024, 1, 1); t < utcSecs(2028, 1, 1); t += 6 * 3600) at.insert(t);
    for (std::int64_t t = utcSecs(1969, 12, 1); t < utcSecs(1971, 2, 1); t += 3 * kDay + 3600) at.insert(t);
    for (std::int64_t t : changes) at.insert({t - 1, t});
    return {at.begin(), at.end()};
}

// The first instant where `ours` differs from the C library, as text; empty
// when they agree everywhere.
template <typename Offsets>
std::string firstDifference(const QByteArray& tz, const std::vector<std::int64_t>& at, Offsets ours) {
    CLibraryZone c(tz);
    for (std::int64_t t : at) {
        const std::int64_t theirs = CLibraryZone::offsetAt(t);
        if (ours(t) != theirs) {
            return QDateTime::fromSecsSinceEpoch(t, Qt::UTC).toString(Qt::ISODate).toStdString() + ": ours " +
                   std::to_string(ours(t)) + ", the C library's " + std::to_string(theirs);
        }
    }
    return {};
}

struct RuleCase {
    const char* what;
    const char* tz;
    bool qtReadsIt;  // the zone Qt is given keeps the rule's changes for a year
};

void PrintTo(const RuleCase& c, std::ostream* os) { *os << c.what << " (" << c.tz << ")"; }

class RulesAsTheCLibraryReadsThem : public testing::TestWithParam<RuleCase> {};

}  // namespace

TEST_P(RulesAsTheCLibraryReadsThem, GiveItsOffsetsAndQtsZoneFollows) {
    const RuleCase& c = GetParam();
    const TzRule rule = TzRule::parse(c.tz);
    ASSERT_FALSE(rule.undefined());
    const ZoneRules rules(rule);
    const std::vector<std::int64_t> at = instants(rules.changesIn(utcSecs(2023, 12, 1), utcSecs(2028, 2, 1)));
    EXPECT_EQ(firstDifference(c.tz, at, [&rule](std::int64_t t) { return rule.offsetAt(t); }), "");

    // The zone the program reads: the same offsets, and never a name of
    // the zone database (its title names its offset).
    for (const std::int64_t now : {utcSecs(2026, 1, 10), utcSecs(2026, 7, 10)}) {
        const QtZone qt = qtZoneFor(rules, now);
        ASSERT_TRUE(qt.zone.isValid());
        EXPECT_TRUE(sameOffsets(qt.zone, rules, now, qt.validUntil)) << qt.zone.id().toStdString();
        EXPECT_FALSE(isPlainZoneIdentifier(QString::fromUtf8(qt.zone.id())) && qt.zone != QTimeZone::utc())
            << qt.zone.id().toStdString();
        if (c.qtReadsIt) {
            EXPECT_GE(qt.validUntil, now + 365 * kDay) << qt.zone.id().toStdString();
        } else {
            // A zone of fixed offset, read again at the next change.
            const std::vector<std::int64_t> next = rules.changesIn(now, now + 400 * kDay);
            if (!next.empty()) {
                EXPECT_EQ(qt.validUntil, next.front());
            }
        }
    }
}

INSTANTIATE_TEST_SUITE_P(
    Rules, RulesAsTheCLibraryReadsThem,
    testing::Values(
        RuleCase{"central Europe", "CET-1CEST,M3.5.0,M10.5.0/3", true},
        RuleCase{"eastern US", "EST5EDT,M3.2.0,M11.1.0", true},
        RuleCase{"southern summer over the new year", "AEST-10AEDT,M10.1.0,M4.1.0/3", true},
        RuleCase{"changes before midnight", "<-03>3<-02>,M3.5.0/-2,M10.5.0/-1", true},
        RuleCase{"a change at 26 o'clock", "IST-2IDT,M3.4.4/26,M10.5.0", true},
        RuleCase{"quoted names with minutes", "<+1245>-12:45<+1345>,M9.5.0/2:45,M4.1.0/3:45", true},
        RuleCase{"Julian and zero-based days, seconds", "AAA-1:30:15BBB-2:45:30,J60/3:30:30,300/4", true},
        // The C library takes the first hours of each year in UTC for
        // standard time, which Qt's reader does not.
        RuleCase{"all year summer", "<-03>3<-02>,J1/0,J365/25", false},
        RuleCase{"fixed, quoted", "<+0415>-4:15", true},
        RuleCase{"fixed, west of UTC with minutes", "ODT3:17", true},
        RuleCase{"fixed", "JST-9", true},
        RuleCase{"an hour beyond a day is a day", "AAA+25", true},
        // What the C library reads its own way.
        RuleCase{"two-letter names: UTC", "XT-4:15XST,M3.5.0,M10.5.0/3", true},
        RuleCase{"a two-letter quoted name: UTC", "<A1>-1", true},
        RuleCase{"a blank first: UTC", " CET-1", true},
        RuleCase{"no end day: the US one", "AAA-1BBB,M3.5.0", true},
        RuleCase{"no summer name: summer on UTC", "AAA-1,M3.5.0,M10.5.0", true},
        RuleCase{"a blank in a time", "CET-1CEST,M3.5.0/ 3,M10.5.0", true},
        RuleCase{"an unreadable time", "CET-1CEST,M3.5.0/x,M10.5.0", false},
        RuleCase{"a day half read", "CET-1CEST,M3.5,M10.5.0", false},
        RuleCase{"changes beyond what Qt reads", "AAA-1BBB,M3.5.0/-22,M10.5.0/167", false}));

// A zone file of our own making: version 2, the same data in both blocks.
namespace {

struct FileType {
    std::int32_t offset;
    bool summer;
    std::uint8_t name;  // index into the names
};

QByteArray zoneFile(const std::vector<std::int64_t>& times, const std::vector<std::uint8_t>& typeOf,
                    const std::vector<FileType>& types, const QByteArray& names, const QByteArray& rule,
                    char version = '2') {
    const auto be32 = [](std::uint32_t v) {
        QByteArray b(4, '\0');
        qToBigEndian(v, b.data());
        return b;
    };
    const auto header = [&] {
        QByteArray h = "TZif";
        h += version;
        h += QByteArray(15, '\0');
        for (std::uint32_t n : {0u, 0u, 0u, std::uint32_t(times.size()), std::uint32_t(types.size()),
                                std::uint32_t(names.size())})
            h += be32(n);
        return h;
    };
    const auto block = [&](bool wide) {
        QByteArray b;
        for (std::int64_t t : times) {
            if (wide) {
                QByteArray w(8, '\0');
                qToBigEndian(std::uint64_t(t), w.data());
                b += w;
            } else {
                b += be32(std::uint32_t(std::int32_t(t)));
            }
        }
        for (std::uint8_t i : typeOf) b += char(i);
        for (const FileType& type : types) b += be32(std::uint32_t(type.offset)) + char(type.summer) + char(type.name);
        return b + names;
    };
    QByteArray file = header() + block(false);
    if (version != '\0') file += header() + block(true) + '\n' + rule + '\n';
    return file;
}

// A string literal with the NULs in it.
template <std::size_t N>
QByteArray raw(const char (&text)[N]) {
    return QByteArray(text, N - 1);
}

QByteArray systemZone(const char* name) {
    QFile file(QStringLiteral("/usr/share/zoneinfo/") + QLatin1String(name));
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

struct FileCase {
    const char* what;
    QByteArray bytes;
};

}  // namespace

TEST(ZoneFilesAsTheCLibraryReadsThem, GiveItsOffsets) {
    const QByteArray berlin = systemZone("Europe/Berlin");
    ASSERT_FALSE(berlin.isEmpty());
    QByteArray junk(300'000, '\0');
    for (qsizetype i = 0; i < junk.size(); ++i) junk[i] = char((i * 7919) % 251);
    const std::int64_t y2026 = utcSecs(2026, 1, 1);
    const FileCase cases[] = {
        {"the system's own", berlin},
        {"with bytes after it", berlin + junk},
        {"without its last line break", berlin.chopped(1)},
        // No change at all: the first type of standard time, whatever the
        // closing rule says, and a rule with two-letter names is never read.
        {"types without changes", zoneFile({}, {}, {{15300, false, 0}, {18900, true, 3}}, raw("XT\0XST\0"),
                                           "XT-4:15XST,M3.5.0,M10.5.0/3")},
        {"a summer type first", zoneFile({}, {}, {{18900, true, 0}, {15300, false, 4}}, raw("XST\0XT\0"), "")},
        // After the last change a rule it cannot read is UTC.
        {"a rule it cannot read after the changes",
         zoneFile({0}, {0}, {{15300, false, 0}, {18900, true, 3}}, raw("XT\0XST\0"), "XT-4:15XST,M3.5.0,M10.5.0/3")},
        // Changes listed ahead, then a rule: the changes count until the
        // last of them.
        {"changes listed ahead of the rule",
         zoneFile({y2026 + 40 * kDay, y2026 + 200 * kDay, y2026 + 400 * kDay}, {1, 0, 1},
                  {{3600, false, 0}, {7200, true, 4}}, raw("AAA\0BBB\0"), "CCC-3")},
        {"no closing rule", zoneFile({y2026 + 100 * kDay}, {1}, {{3600, false, 0}, {-7200, false, 4}},
                                     raw("AAA\0BBB\0"), "")},
        {"version 1 only", zoneFile({y2026 + 100 * kDay}, {1}, {{3600, false, 0}, {-7200, false, 4}},
                                    raw("AAA\0BBB\0"), "", '\0')},
    };
    QTemporaryDir dir;
    for (const FileCase& c : cases) {
        SCOPED_TRACE(c.what);
        const QString path = dir.filePath(QString::fromLatin1(c.what).replace(u' ', u'_'));
        QFile out(path);
        ASSERT_TRUE(out.open(QIODevice::WriteOnly));
        out.write(c.bytes);
        out.close();
        const std::optional<TzifZone> zone = TzifZone::parse(c.bytes, c.bytes.size());
        ASSERT_TRUE(zone);
        const ZoneRules rules(*zone);
        const std::vector<std::int64_t> at = instants(rules.changesIn(utcSecs(2023, 12, 1), utcSecs(2028, 2, 1)));
        EXPECT_EQ(firstDifference(':' + QFile::encodeName(path), at,
                                  [&zone](std::int64_t t) { return zone->offsetAt(t); }),
                  "");
        const QtZone qt = qtZoneFor(rules, utcSecs(2026, 3, 1));
        EXPECT_TRUE(sameOffsets(qt.zone, rules, utcSecs(2026, 3, 1), qt.validUntil)) << qt.zone.id().toStdString();
    }
}

// What the C library gives up on reads as UTC; nothing read runs past the
// sizes in the header or the bytes there are.
TEST(ZoneFilesAsTheCLibraryReadsThem, RefuseWhatItRefuses) {
    const QByteArray good = zoneFile({0}, {0}, {{3600, false, 0}}, raw("AAA\0"), "AAA-1");
    ASSERT_TRUE(TzifZone::parse(good, good.size()));
    QByteArray badType = good;
    badType[badType.indexOf("AAA") - 2] = 2;  // a summer flag of 2, in the first block...
    const qsizetype second = good.indexOf("TZif", 4);
    QByteArray badIndex = good;
    badIndex[second + 44 + 8] = 5;  // ... and a transition to type 5 in the one read
    const struct {
        const char* what;
        QByteArray bytes;
        std::int64_t fileSize;
    } cases[] = {
        {"empty", {}, 0},
        {"no magic", "TZxf" + good.mid(4), good.size()},
        {"cut in the header", good.left(30), 30},
        {"cut in the second block", good.left(second + 50), second + 50},
        {"a type index beyond the types", badIndex, badIndex.size()},
        {"no byte after the second block", good.left(good.size() - 7), good.size() - 7},
        {"counts far beyond the file", [&] {
             QByteArray b = good;
             b[second + 32] = char(0x7f);
             return b;
         }(), good.size()},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_FALSE(TzifZone::parse(c.bytes, c.fileSize));
    }
    // The first block's data is skipped by its sizes, not judged.
    EXPECT_TRUE(TzifZone::parse(badType, badType.size()));
}

// Zone files and TZ rules come from /etc and the environment, where anything
// may lie: no content may crash or hang their readers, or the zone made for
// Qt from them. Each input is read both ways; read as a rule, it must give
// the C library's offsets wherever the rule alone decides them.
#include <QByteArray>
#include <QTimeZone>

#include <cstdint>
#include <cstdlib>
#include <ctime>

#include "platform/ZoneRules.h"

namespace {

// A few instants from before 1970 to far ahead, where the rule's quirks and
// its years differ.
constexpr std::int64_t kInstants[] = {-2'000'000'000, -1, 0, 86'399, 1'000'000'000, 1'767'225'600,
                                      1'774'746'000, 1'782'864'000, 1'798'761'599, 4'102'444'800};

bool comparableWithTheCLibrary(const QByteArray& text) {
    // A file's name (an absolute path, a leading colon, nothing at all) is
    // read as a file first; the rest with TZDIR where there is none.
    return !text.isEmpty() && text[0] != '/' && text[0] != ':' && !text.contains('\0');
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const QByteArray bytes(reinterpret_cast<const char*>(data), qsizetype(size));

    if (const std::optional<corvane::TzifZone> file = corvane::TzifZone::parse(bytes, bytes.size())) {
        if (file->dataSize() > bytes.size()) std::abort();
        const corvane::ZoneRules rules(*file);
        for (std::int64_t t : kInstants) (void)rules.offsetAt(t);
        const corvane::QtZone qt = corvane::qtZoneFor(rules, kInstants[5]);
        if (!qt.zone.isValid() || qt.validUntil <= kInstants[5]) std::abort();
    }

    const corvane::TzRule rule = corvane::TzRule::parse(bytes);
    const corvane::ZoneRules rules(rule);
    const corvane::QtZone qt = corvane::qtZoneFor(rules, kInstants[5]);
    if (!qt.zone.isValid() || !corvane::sameOffsets(qt.zone, rules, kInstants[5], qt.validUntil)) std::abort();

    if (comparableWithTheCLibrary(bytes) && !rule.undefined()) {
        ::setenv("TZDIR", "/nonexistent-zoneinfo", 1);
        ::setenv("TZ", bytes.constData(), 1);
        ::tzset();
        for (std::int64_t t : kInstants) {
            const std::time_t when = std::time_t(t);
            std::tm local{};
            if (!::localtime_r(&when, &local)) continue;
            if (local.tm_gmtoff != rule.offsetAt(t)) std::abort();
        }
    }
    return 0;
}

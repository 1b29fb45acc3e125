// Any input must decode without crashing, and whatever decodes must survive a
// write and a second read unchanged: the program saves what it loaded, and a
// value that shifts on every save would drift away from what the user set.
// The reader parses with parseJson over nlohmann's lexer; it must make of
// every text what nlohmann's parser makes of it (the same document, or a
// refusal at the same byte), and differ only where that one stops at a
// number beyond the double range.
#include <QByteArray>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <nlohmann/json.hpp>
#include <optional>
#include <variant>

#include "model/JsonLimits.h"
#include "model/JsonParse.h"
#include "model/SettingsCodec.h"

namespace {

[[noreturn]] void fail(const char* what, const QByteArray& input) {
    std::fprintf(stderr, "%s:\n%s\n", what, input.constData());
    std::abort();
}

// Whether our parse made an object of `input`; nullopt when the input is
// beyond the limits the readers check before parsing.
std::optional<bool> compareWithNlohmann(const QByteArray& input) {
    // Its tree is destroyed recursively: only what our limits let through.
    if (input.size() > corvane::kMaxSettingsFileBytes ||
        !corvane::jsonNestingWithin(input, corvane::kMaxSettingsNesting))
        return std::nullopt;
    const std::variant<nlohmann::json, corvane::JsonSyntaxError> ours = corvane::parseJson(input);
    const auto* document = std::get_if<nlohmann::json>(&ours);
    try {
        const nlohmann::json theirs = nlohmann::json::parse(input.cbegin(), input.cend());
        if (!document || !(*document == theirs)) fail("parseJson and nlohmann disagree on a document", input);
    } catch (const nlohmann::json::parse_error& e) {
        if (document || std::get<corvane::JsonSyntaxError>(ours).byte != e.byte)
            fail("parseJson and nlohmann disagree on a refusal", input);
    } catch (const nlohmann::json::out_of_range&) {
        // A number beyond the double range, where nlohmann stops: ours keeps
        // it as an infinity and reads on, to a document or to a fault later.
        // (A later duplicate key may replace the infinity: nothing to check
        // in the document here. json_parse_test checks where it lands.)
    }
    return document && document->is_object();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const QByteArray input(reinterpret_cast<const char*>(data), qsizetype(size));
    const auto first = corvane::decodeSettings(input);
    if (const std::optional<bool> object = compareWithNlohmann(input); object && *object != first.has_value())
        fail("the decoder disagrees with the parse", input);
    if (!first) return 0;

    const QByteArray written = corvane::encodeSettings(first->settings);
    if (written.isEmpty()) fail("decoded settings could not be encoded", input);
    const auto second = corvane::decodeSettings(written);
    if (!second) fail("re-encoded settings do not decode", written);
    if (second->droppedUnreadableKey || !(second->settings == first->settings))
        fail("re-encoded settings decode differently", written);
    return 0;
}

#include <gtest/gtest.h>

#include <limits>
#include <nlohmann/json.hpp>
#include <string>
#include <variant>
#include <vector>

#include "model/JsonParse.h"

using corvane::JsonSyntaxError;
using corvane::parseJson;
using Json = nlohmann::json;

namespace {

std::variant<Json, JsonSyntaxError> parse(const std::string& text) {
    return parseJson(QByteArray::fromStdString(text));
}

}  // namespace

// Whatever nlohmann's parser makes of a text, ours makes too: the same
// document, or a refusal at the same byte. Top levels of every kind count;
// the settings reader only tells objects from the rest.
TEST(JsonParse, AgreesWithNlohmannsParser) {
    using namespace std::string_literals;
    const std::vector<std::string> texts{
        // documents
        "{}", " \t\r\n{ } \n", "\xEF\xBB\xBF{}", "[]", "1", "-0", "0.5e-3", "\"{}\"", "null", "true",
        R"({"A":[1,[2,{}],{"B":null}],"C":true,"D":-0.5e-3,"E":"\u00e4\n","F":18446744073709551615})",
        R"({"A":1,"A":[]})", R"([-9223372036854775808,18446744073709551616,1e308,-1.7976931348623157e308])",
        "[[[[[[[[[[[[[[[[]]]]]]]]]]]]]]]]", R"({"":{"":{"":""}}})",
        // refusals
        "", " ", "\xEF\xBB{}", R"({"A":1,})", "{,}", R"({"A"})", R"({"A" 1})", R"({"A":})",
        R"({"A":1 "B":2})", "{1:2}", R"({"A":[1,]})", R"({"A":[,1]})", R"({"A":[1 2]})", R"({"A":[})",
        R"({"A":{]})", R"({"A":1}})", R"({"A":1}])", "{} {}", "{}x", "[1]]", R"({"A":tru})", R"({"A":01})",
        R"({"A":-})", R"({"A":1.})", R"({"A":.5})", R"({"A":"\x"})", R"({"A":"a)", R"({"A":[)",
        "{\"A\":1}\0tail"s, "[1,{\"a\":[true,fals]}]", "/* c */ {}", "\"\x01\"", "\"\xC3\"",
    };
    for (const std::string& text : texts) {
        SCOPED_TRACE(text);
        const auto ours = parse(text);
        try {
            const Json theirs = Json::parse(text);
            ASSERT_TRUE(std::holds_alternative<Json>(ours));
            EXPECT_EQ(std::get<Json>(ours), theirs);
        } catch (const nlohmann::json::parse_error& e) {
            ASSERT_TRUE(std::holds_alternative<JsonSyntaxError>(ours));
            EXPECT_EQ(std::get<JsonSyntaxError>(ours).byte, e.byte);
        }
    }
}

// Where nlohmann's parser gives up on the whole text, the number arrives as
// an infinity of its sign and everything around it stays.
TEST(JsonParse, KeepsANumberBeyondTheDoubleRangeAsAnInfinity) {
    const std::string text = R"({"A":[1e400,-1e999,{"B":1E+99999}],"C":"bleibt"})";
    EXPECT_THROW(Json::parse(text).is_object(), nlohmann::json::out_of_range);

    const auto ours = parse(text);
    ASSERT_TRUE(std::holds_alternative<Json>(ours));
    const double inf = std::numeric_limits<double>::infinity();
    const Json expected = {{"A", {inf, -inf, {{"B", inf}}}}, {"C", "bleibt"}};
    EXPECT_EQ(std::get<Json>(ours), expected);
    EXPECT_TRUE(std::get<Json>(ours)["A"][0].is_number_float());

    EXPECT_TRUE(std::holds_alternative<Json>(parse("1e400")));
    // A key given twice keeps its last value, as nlohmann's builder does.
    EXPECT_EQ(std::get<Json>(parse(R"({"A":1e400,"A":2})")), Json({{"A", 2}}));
    // Past the number the text is read on: a fault there is still a fault.
    for (const char* broken : {R"({"A":1e400)", "[1e400 2]", "[1e400,]"}) {
        SCOPED_TRACE(broken);
        EXPECT_TRUE(std::holds_alternative<JsonSyntaxError>(parse(broken)));
    }
}

#include "model/JsonParse.h"

#include <vector>

// The parse below drives nlohmann's lexer and document builder from
// nlohmann::detail, which are no public interface: their signatures and the
// grammar their parser enforces (parser.hpp, sax_parse_internal) are those of
// this one release. Before allowing another, compare that grammar with the
// loop below and let the fuzz target (which checks both against each other)
// run on it.
static_assert(NLOHMANN_JSON_VERSION_MAJOR == 3 && NLOHMANN_JSON_VERSION_MINOR == 11 &&
                  NLOHMANN_JSON_VERSION_PATCH == 2,
              "model/JsonParse.cpp drives nlohmann::detail internals checked against nlohmann_json 3.11.2 only");

namespace corvane {

namespace {

using Json = nlohmann::json;
using Lexer = nlohmann::detail::lexer<Json, nlohmann::detail::iterator_input_adapter<const char*>>;
using Token = Lexer::token_type;

}  // namespace

std::variant<Json, JsonSyntaxError> parseJson(const QByteArray& text) {
    Lexer lexer(nlohmann::detail::input_adapter(text.constData(), text.constData() + text.size()));
    Json root;
    nlohmann::detail::json_sax_dom_parser<Json> builder(root, false);
    std::vector<bool> inArray;  // the open containers, innermost last
    const auto failed = [&lexer] { return JsonSyntaxError{lexer.get_position().chars_read_total}; };

    Token token = lexer.scan();
    for (;;) {
        // One value, or the opening of a container.
        switch (token) {
            case Token::begin_object:
                builder.start_object(std::size_t(-1));
                token = lexer.scan();
                if (token == Token::end_object) {
                    builder.end_object();
                    break;
                }
                if (token != Token::value_string) return failed();
                builder.key(lexer.get_string());
                if (lexer.scan() != Token::name_separator) return failed();
                inArray.push_back(false);
                token = lexer.scan();
                continue;
            case Token::begin_array:
                builder.start_array(std::size_t(-1));
                token = lexer.scan();
                if (token == Token::end_array) {
                    builder.end_array();
                    break;
                }
                inArray.push_back(true);
                continue;
            case Token::value_float:
                // The one place where nlohmann's parser stops on an infinity.
                builder.number_float(lexer.get_number_float(), lexer.get_string());
                break;
            case Token::value_integer:
                builder.number_integer(lexer.get_number_integer());
                break;
            case Token::value_unsigned:
                builder.number_unsigned(lexer.get_number_unsigned());
                break;
            case Token::value_string:
                builder.string(lexer.get_string());
                break;
            case Token::literal_true:
                builder.boolean(true);
                break;
            case Token::literal_false:
                builder.boolean(false);
                break;
            case Token::literal_null:
                builder.null();
                break;
            default:
                return failed();
        }

        // After a value: close what ends here, up to the next element.
        for (;;) {
            if (inArray.empty()) {
                if (lexer.scan() != Token::end_of_input) return failed();
                return root;
            }
            token = lexer.scan();
            const Token closer = inArray.back() ? Token::end_array : Token::end_object;
            if (token == closer) {
                if (inArray.back())
                    builder.end_array();
                else
                    builder.end_object();
                inArray.pop_back();
                continue;
            }
            if (token != Token::value_separator) return failed();
            token = lexer.scan();
            if (!inArray.back()) {
                if (token != Token::value_string) return failed();
                builder.key(lexer.get_string());
                if (lexer.scan() != Token::name_separator) return failed();
                token = lexer.scan();
            }
            break;
        }
    }
}

}  // namespace corvane

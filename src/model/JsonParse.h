#pragma once

// JSON text into nlohmann's document, as nlohmann::json::parse makes it, with
// one difference: a number too large for a double ("FontSize": 1e400) is
// kept as an infinity, where nlohmann's parser gives up on the whole text
// (error 406). Such a number costs a reader no more than an integer out of
// range, and a file that holds one is still the user's file: the readers
// take it field by field, and no field accepts an infinity.
//
// Every other text is accepted or refused exactly as nlohmann's parser does,
// and a refusal names the same byte. The parse itself never recurses, but
// copying, comparing and printing the document do: callers check the nesting
// first (jsonNestingWithin).

#include <QByteArray>
#include <cstddef>
#include <nlohmann/json.hpp>
#include <variant>

namespace corvane {

// Where the text stopped being JSON: the number of bytes read up to and
// including the offending token, as nlohmann's parse_error::byte counts.
struct JsonSyntaxError {
    std::size_t byte = 0;
};

std::variant<nlohmann::json, JsonSyntaxError> parseJson(const QByteArray& text);

}  // namespace corvane

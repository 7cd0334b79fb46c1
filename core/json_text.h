// JSON as the program writes it, through nlohmann-json: string literals
// that keep UTF-8 as it is (a byte that is not part of well-formed UTF-8
// becomes U+FFFD, so the output stays valid) and values written on one line,
// either spaced ({"a": 1, "b": [2, 3]}, the command line's records) or
// compact ({"a":1,"b":[2,3]}, the scenario runner's lines).
#pragma once

#include <nlohmann/json.hpp>

#include <string>
#include <string_view>

namespace cw {

enum class JsonSpacing {
    Spaced,   // ", " between items, ": " after a key
    Compact,  // "," and ":"
};

// `text` as a JSON string literal, quotes included: '"', '\' and control
// characters escaped (\b \f \n \r \t, the others as \u00xx), everything else
// as it is, each byte that is not part of well-formed UTF-8 as U+FFFD.
std::string jsonString(std::string_view text);

// `value` as JSON text on one line, its members in the value's order, with
// the separators `spacing` says; its strings (keys too) written as
// jsonString writes them. Leaves no line break at the end.
std::string jsonText(const nlohmann::ordered_json& value, JsonSpacing spacing = JsonSpacing::Spaced);

}  // namespace cw

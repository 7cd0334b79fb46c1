// JSON as the program writes it; see json_text.h.
#include "core/json_text.h"

#include "core/utf8.h"

namespace cw {
namespace {

void put(const nlohmann::ordered_json& value, JsonSpacing spacing, std::string& out) {
    const char* const between = spacing == JsonSpacing::Spaced ? ", " : ",";
    const char* const afterKey = spacing == JsonSpacing::Spaced ? ": " : ":";
    switch (value.type()) {
        case nlohmann::ordered_json::value_t::object: {
            out += '{';
            bool first = true;
            for (const auto& [key, member] : value.items()) {
                if (!first) out += between;
                first = false;
                out += jsonString(key);
                out += afterKey;
                put(member, spacing, out);
            }
            out += '}';
            break;
        }
        case nlohmann::ordered_json::value_t::array: {
            out += '[';
            bool first = true;
            for (const auto& item : value) {
                if (!first) out += between;
                first = false;
                put(item, spacing, out);
            }
            out += ']';
            break;
        }
        case nlohmann::ordered_json::value_t::string:
            out += jsonString(value.get_ref<const std::string&>());
            break;
        default:
            // Numbers, booleans and null hold no text to repair.
            out += value.dump();
    }
}

}  // namespace

std::string jsonString(std::string_view text) {
    // Repaired byte by byte first: nlohmann's own repair would put one
    // U+FFFD for a whole broken sequence.
    const nlohmann::json value(isUtf8(text) ? std::string(text) : toValidUtf8(text));
    return value.dump(-1, ' ', false, nlohmann::json::error_handler_t::strict);
}

std::string jsonText(const nlohmann::ordered_json& value, JsonSpacing spacing) {
    std::string out;
    put(value, spacing, out);
    return out;
}

}  // namespace cw

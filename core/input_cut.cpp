// Naming the character at which Check Input stopped reading, and advice on
// what to type instead.
#include "core/input_cut.h"

#include <cstddef>
#include <optional>
#include <string_view>

#include "core/utf8.h"

namespace cw {
namespace {

bool readable(char c) { return c == ' ' || c == '-' || (c >= '0' && c <= '9'); }
bool white(char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n' || c == '\f' || c == '\v'; }

// The first character left unread and its column, when more than white
// space was left unread.
struct Cut {
    std::size_t at = 0;      // byte offset of the character
    std::size_t end = 0;     // one past its last byte
    std::size_t column = 1;  // counted in characters from 1
};

std::optional<Cut> findCut(const std::string& input) {
    std::size_t at = 0;
    while (at < input.size() && readable(input[at])) ++at;
    bool onlyWhite = true;
    for (std::size_t i = at; i < input.size() && onlyWhite; ++i) onlyWhite = white(input[i]);
    if (onlyWhite) return std::nullopt;

    Cut cut;
    cut.at = at;
    for (std::size_t i = 0; i < at; ++i)
        if (!isUtf8Continuation(static_cast<unsigned char>(input[i]))) ++cut.column;
    cut.end = at + 1;
    while (cut.end < input.size() && isUtf8Continuation(static_cast<unsigned char>(input[cut.end]))) ++cut.end;
    return cut;
}

// Dashes and minus signs of other keyboards and word processors, in UTF-8.
constexpr std::string_view kDashes[] = {
    "\xE2\x80\x90",  // hyphen
    "\xE2\x80\x91",  // non-breaking hyphen
    "\xE2\x80\x92",  // figure dash
    "\xE2\x80\x93",  // en dash
    "\xE2\x80\x94",  // em dash
    "\xE2\x88\x92",  // minus sign
    "\xEF\xBC\x8D",  // full-width hyphen-minus
};
constexpr std::string_view kWideSpaces[] = {
    "\xC2\xA0",      // no-break space
    "\xE2\x80\xAF",  // narrow no-break space
    "\xE3\x80\x80",  // ideographic space
};

template <std::size_t N>
bool oneOf(std::string_view character, const std::string_view (&set)[N]) {
    for (std::string_view s : set)
        if (character == s) return true;
    return false;
}

// How the hint names the character at `cut`.
std::string nameOf(const std::string& text, const Cut& cut) {
    switch (text[cut.at]) {
        case '\r':
        case '\n': return "line break";
        case '\t': return "tab";
        case '"': return "quotation mark (\")";
        case ',': return "comma";
        default: break;
    }
    const std::string_view character(text.data() + cut.at, cut.end - cut.at);
    if (oneOf(character, kWideSpaces)) return "no-break space";
    const auto u = static_cast<unsigned char>(text[cut.at]);
    if (u < 0x20 || u == 0x7F) return "control character";
    return text.substr(cut.at, cut.end - cut.at);
}

// What to do about the character that stopped the reading.
std::string adviceFor(const std::string& text, const Cut& cut) {
    const std::string_view character(text.data() + cut.at, cut.end - cut.at);
    const char c = text[cut.at];
    if (c == '\r' || c == '\n') return "put the whole sequence on one line; Input wraps long lines by itself";
    if (c == ',' || c == ';') return "separate terms by spaces only";
    if (c == '\t' || c == '\f' || c == '\v' || oneOf(character, kWideSpaces)) return "separate terms by plain spaces";
    if (c == '?') return "?n marks an unknown crossing, for Look-alikes";
    if (c == '+') return "write a crossing passed over as n, without a plus sign";
    if (oneOf(character, kDashes)) return "write a crossing passed under with the keyboard's minus sign, as -n";
    if ((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'))
        return "type each crossing as a number, n when the string passes over it and -n when under";
    return "a sequence holds only numbers, minus signs and spaces";
}

}  // namespace

std::string CutNotice(const std::string& input) {
    const std::optional<Cut> cut = findCut(input);
    if (!cut) return {};
    return "Read up to the " + nameOf(input, *cut) + " in column " + std::to_string(cut->column) +
           "; the rest was ignored.";
}

std::string CutAdvice(const std::string& input) {
    const std::optional<Cut> cut = findCut(input);
    if (!cut) return {};
    return "Read up to the " + nameOf(input, *cut) + " in column " + std::to_string(cut->column) + ": " +
           adviceFor(input, *cut) + ".";
}

}  // namespace cw

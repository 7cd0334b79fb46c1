#include "core/input_cut.h"

#include <cstddef>

namespace cw {
namespace {

bool readable(char c) { return c == ' ' || c == '-' || (c >= '0' && c <= '9'); }
bool white(char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n' || c == '\f' || c == '\v'; }
// A byte that continues a UTF-8 character.
bool continuation(unsigned char c) { return (c & 0xC0) == 0x80; }

// How the notice names the character that starts at `text[at]`.
std::string nameOf(const std::string& text, std::size_t at) {
    const char c = text[at];
    switch (c) {
        case '\r':
        case '\n': return "line break";
        case '\t': return "tab";
        case '"': return "quotation mark (\")";
        default: break;
    }
    const auto u = static_cast<unsigned char>(c);
    if (u < 0x20 || u == 0x7F) return "control character";
    std::size_t end = at + 1;
    while (end < text.size() && continuation(static_cast<unsigned char>(text[end]))) ++end;
    return text.substr(at, end - at);
}

}  // namespace

std::string CutNotice(const std::string& input) {
    std::size_t cut = 0;
    while (cut < input.size() && readable(input[cut])) ++cut;
    bool onlyWhite = true;
    for (std::size_t i = cut; i < input.size() && onlyWhite; ++i) onlyWhite = white(input[i]);
    if (onlyWhite) return {};

    std::size_t column = 1;
    for (std::size_t i = 0; i < cut; ++i)
        if (!continuation(static_cast<unsigned char>(input[i]))) ++column;
    return "Read up to the " + nameOf(input, cut) + " in column " + std::to_string(column) +
           "; the rest was ignored.";
}

}  // namespace cw
